// Simple case folding, one code point to one, so that a folded text keeps every position: the
// comparison behind the ignore-case mode of find and replace.
#pragma once

#include <QLocale>
#include <QStringView>

#include <optional>

namespace trindle::engine::detail {

// Turkic: Turkish and Azerbaijani, where I pairs with dotless ı and dotted İ with i.
enum class CaseRules { Default, Turkic };

CaseRules CaseRulesFor(const QLocale& locale);

// The rules of a locale named as setlocale names it ("tr_TR.UTF-8", "az_AZ", "C").
CaseRules CaseRulesForLocaleName(const char* localeName);

// The rules of the process's character-type locale (LC_CTYPE, as the program set it up from the
// environment), the category that also decides the code page of text files; unless a test has
// put others in place.
CaseRules CurrentCaseRules();
void OverrideCaseRules(std::optional<CaseRules> rules);

// Folding of the Basic Multilingual Plane under one set of rules: a table of 65536 units.
// Surrogate units map to themselves; pairs are folded by FoldAt.
class CaseFoldTable {
public:
    static const CaseFoldTable& For(CaseRules rules);

    char16_t Fold(char16_t u) const { return table_[u]; }

    // The folded unit at position i of s: the whole text folded by code point (a surrogate pair as
    // one code point, a lone surrogate as itself), read at i.
    char16_t FoldAt(const char16_t* s, qsizetype n, qsizetype i) const {
        const char16_t u = s[i];
        if ((u & 0xF800) != 0xD800)
            return table_[u];
        return FoldSurrogateAt(s, n, i);
    }

    // Every non-surrogate unit that folds to `folded`; returns how many, writing at most `max`.
    int UnitsFoldingTo(char16_t folded, char16_t* out, int max) const;

private:
    explicit CaseFoldTable(CaseRules rules);
    static char16_t FoldSurrogateAt(const char16_t* s, qsizetype n, qsizetype i);

    char16_t table_[0x10000];
};

} // namespace trindle::engine::detail
