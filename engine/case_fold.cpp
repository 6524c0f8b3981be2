// Builds the folding tables from Qt's own Unicode data (QChar::toCaseFolded), with the two Turkic
// exceptions on top, and reads the system's locale for which table a comparison uses.
#include "engine/case_fold.h"

#include <QChar>
#include <QString>

#include <atomic>
#include <clocale>
#include <memory>

namespace trindle::engine::detail {
namespace {

// 0: no override; otherwise 1 + the CaseRules value.
std::atomic<int> overridden{0};

} // namespace

CaseRules CaseRulesFor(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani ? CaseRules::Turkic
                                                                            : CaseRules::Default;
}

CaseRules CaseRulesForLocaleName(const char* localeName) {
    if (!localeName || !*localeName)
        return CaseRules::Default;
    // QLocale reads language_TERRITORY.codeset@modifier; the code set and modifier do not matter.
    return CaseRulesFor(QLocale(QString::fromLatin1(localeName)));
}

CaseRules CurrentCaseRules() {
    const int o = overridden.load(std::memory_order_relaxed);
    if (o != 0)
        return static_cast<CaseRules>(o - 1);
    // Case is a matter of the character type, as the code page is: with LANG=en_US.UTF-8 and
    // LC_CTYPE=tr_TR.UTF-8 the text is Turkish, whatever language the messages are in.
    // (QLocale::system() would follow LC_ALL, LC_MESSAGES and LANG instead.)
    return CaseRulesForLocaleName(std::setlocale(LC_CTYPE, nullptr));
}

void OverrideCaseRules(std::optional<CaseRules> rules) {
    overridden.store(rules ? 1 + static_cast<int>(*rules) : 0, std::memory_order_relaxed);
}

CaseFoldTable::CaseFoldTable(CaseRules rules) {
    for (char32_t u = 0; u < 0x10000; ++u) {
        const char32_t f = QChar::toCaseFolded(u);
        // Simple folding never leaves the plane; keep any unit whose folding would.
        table_[u] = (u >= 0xD800 && u < 0xE000) || f > 0xFFFF ? char16_t(u) : char16_t(f);
    }
    if (rules == CaseRules::Turkic) {
        table_[u'I'] = u'\u0131'; // I is the capital of dotless ı
        table_[u'\u0130'] = u'i'; // dotted İ is the capital of i
    }
}

const CaseFoldTable& CaseFoldTable::For(CaseRules rules) {
    static const std::unique_ptr<const CaseFoldTable> tables[2] = {
        std::unique_ptr<const CaseFoldTable>(new CaseFoldTable(CaseRules::Default)),
        std::unique_ptr<const CaseFoldTable>(new CaseFoldTable(CaseRules::Turkic)),
    };
    return *tables[rules == CaseRules::Turkic ? 1 : 0];
}

char16_t CaseFoldTable::FoldSurrogateAt(const char16_t* s, qsizetype n, qsizetype i) {
    const char16_t u = s[i];
    const bool high = QChar::isHighSurrogate(u);
    char32_t code = 0;
    if (high && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
        code = QChar::surrogateToUcs4(u, s[i + 1]);
    else if (!high && i > 0 && QChar::isHighSurrogate(s[i - 1]))
        code = QChar::surrogateToUcs4(s[i - 1], u);
    else
        return u; // a lone surrogate stands for itself
    const char32_t folded = QChar::toCaseFolded(code);
    if (folded < 0x10000)
        return u;
    return high ? QChar::highSurrogate(folded) : QChar::lowSurrogate(folded);
}

int CaseFoldTable::UnitsFoldingTo(char16_t folded, char16_t* out, int max) const {
    int count = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (table_[u] == folded && !(u >= 0xD800 && u < 0xE000)) {
            if (count < max)
                out[count] = char16_t(u);
            ++count;
        }
    }
    return count;
}

} // namespace trindle::engine::detail
