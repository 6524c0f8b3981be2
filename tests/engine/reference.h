// Plain reference versions of the engine's operations, written for clarity and nothing else: the
// removal and count unit by unit, find and replace by comparing at every position, and reverse as
// the text's grapheme clusters (by ICU's character break iterator, over the whole text at once) read
// back to front. The tests and the fuzzer check the engine against them.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <unicode/ubrk.h>

#include <memory>

namespace trindle::engine::reference {

inline QString RemoveChars(QStringView text, const QStringList& targets) {
    QString current = text.toString();
    for (const QString& target : targets) {
        if (target.isEmpty())
            continue;
        QString kept;
        qsizetype i = 0;
        while (i < current.size()) {
            if (QStringView(current).mid(i).startsWith(target)) {
                i += target.size();
            } else {
                kept.append(current[i]);
                ++i;
            }
        }
        current = kept;
    }
    return current;
}

inline qint32 CountChars(QStringView text) {
    return qint32(RemoveChars(text, {QStringLiteral("\r\n")}).size());
}

// Simple case folding by code point (a lone surrogate is a code point of its own), with the dotted
// and dotless i of Turkish and Azerbaijani when `turkic`.
inline QString Fold(QStringView text, bool turkic) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        if (pair)
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
        char32_t f = QChar::toCaseFolded(c);
        if (turkic && c == U'I')
            f = U'\u0131';
        if (turkic && c == U'\u0130')
            f = U'i';
        if (QChar::isSurrogate(c) || QChar::requiresSurrogates(f) != pair)
            f = c;
        if (pair) {
            out.append(QChar(QChar::highSurrogate(f)));
            out.append(QChar(QChar::lowSurrogate(f)));
            ++i;
        } else {
            out.append(QChar(char16_t(f)));
        }
    }
    return out;
}

inline qint32 FindFrom(QStringView text, QStringView find, qint32 start, bool ignoreCase, bool turkic) {
    if (find.isEmpty())
        return 0;
    const QString t = ignoreCase ? Fold(text, turkic) : text.toString();
    const QString f = ignoreCase ? Fold(find, turkic) : find.toString();
    for (qsizetype p = qMax(start, 1) - 1; p + f.size() <= t.size(); ++p) {
        if (QStringView(t).mid(p, f.size()) == f)
            return qint32(p + 1);
    }
    return 0;
}

inline QString ReplaceEvery(QStringView text, QStringView find, QStringView replacement, bool ignoreCase,
                            bool turkic) {
    if (find.isEmpty())
        return text.toString();
    const QString t = ignoreCase ? Fold(text, turkic) : text.toString();
    const QString f = ignoreCase ? Fold(find, turkic) : find.toString();
    QString out;
    qsizetype i = 0;
    while (i < t.size()) {
        if (i + f.size() <= t.size() && QStringView(t).mid(i, f.size()) == f) {
            out.append(replacement);
            i += f.size();
        } else {
            out.append(text[i]);
            ++i;
        }
    }
    return out;
}

inline const QStringList& PlaceholderCandidates() {
    static const QStringList candidates = {
        QStringLiteral("\b"),
        QStringLiteral("\t"),
        QStringLiteral(" "),
        QStringLiteral("=&;>%#(+@_~'"),
        QStringLiteral("+=%1;K_\\0t$r!j]-8*"),
        QStringLiteral("\b") + QStringLiteral("d=4<@h+_*") + QStringLiteral("\t") +
            QStringLiteral("E*>2\\y=~};") + QStringLiteral("\b"),
    };
    return candidates;
}

// The clusters of the whole text, last one first; a null string is the refusal.
inline QString ReverseText(QStringView text) {
    bool every = true;
    for (const QString& candidate : PlaceholderCandidates())
        every = every && text.contains(candidate);
    if (every)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> finder(
        ubrk_open(UBRK_CHARACTER, "", text.utf16(), int32_t(text.size()), &status), &ubrk_close);
    if (U_FAILURE(status))
        qFatal("ICU's character break iterator did not open: %s", u_errorName(status));
    QStringList clusters;
    qsizetype prev = 0;
    for (int32_t b = ubrk_next(finder.get()); b != UBRK_DONE; b = ubrk_next(finder.get())) {
        clusters.append(text.mid(prev, b - prev).toString());
        prev = b;
    }
    QString out = QStringLiteral(""); // empty, not null
    for (qsizetype k = clusters.size() - 1; k >= 0; --k)
        out.append(clusters[k]);
    return out;
}

} // namespace trindle::engine::reference
