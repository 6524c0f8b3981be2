// First cut of the engine: plain loops, correct on ordinary text; the fast paths follow.
#include "engine/text_engine.h"

#include <QStringList>

namespace trindle::engine {

QString RemoveChars(QStringView text, std::span<const QStringView> targets) {
    QString current = text.toString();
    for (QStringView target : targets) {
        if (target.isEmpty())
            continue;
        QString out;
        out.reserve(current.size());
        for (qsizetype i = 0; i < current.size();) {
            if (QStringView(current).mid(i).startsWith(target)) {
                i += target.size();
            } else {
                out.append(current[i]);
                ++i;
            }
        }
        current = std::move(out);
    }
    return current;
}

qint32 CountChars(QStringView text) {
    qint32 n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

std::optional<QString> ReverseText(QStringView text) {
    static const QString candidates[] = {
        QStringLiteral("\b"),
        QStringLiteral("\t"),
        QStringLiteral(" "),
        QStringLiteral("=&;>%#(+@_~'"),
        QStringLiteral("+=%1;K_\\0t$r!j]-8*"),
        QStringLiteral("\bd=4<@h+_*\tE*>2\\y=~};\b"),
    };
    const QString* placeholder = nullptr;
    for (const QString& c : candidates) {
        if (!text.contains(c)) {
            placeholder = &c;
            break;
        }
    }
    if (!placeholder)
        return std::nullopt;
    QString marked = text.toString();
    marked.replace(QStringLiteral("\r\n"), *placeholder);
    std::reverse(marked.begin(), marked.end());
    QString reversedPlaceholder = *placeholder;
    std::reverse(reversedPlaceholder.begin(), reversedPlaceholder.end());
    return marked.replace(reversedPlaceholder, QStringLiteral("\r\n"));
}

qint32 FindFrom(QStringView text, QStringView find, qint32 start, CompareMode mode) {
    if (find.isEmpty())
        return 0;
    const qsizetype from = qMax<qsizetype>(start, 1) - 1;
    if (from >= text.size())
        return 0;
    const auto cs = mode == CompareMode::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype at = text.indexOf(find, from, cs);
    return at < 0 ? 0 : qint32(at + 1);
}

QString ReplaceEvery(QStringView text, QStringView find, QStringView replacement, CompareMode mode) {
    QString out = text.toString();
    if (find.isEmpty())
        return out;
    const auto cs = mode == CompareMode::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return out.replace(find.toString(), replacement.toString(), cs);
}

const RemovalRecipe& RecipeFor(CleanupCommand command) {
    static const RemovalRecipe recipes[] = {
        {{QStringLiteral("\u3000"), QStringLiteral(" ")},
         {QStringLiteral("\u3000"), QStringLiteral(" ")},
         {}},
        {{QStringLiteral("\r\n")}, {QStringLiteral("\r\n")}, {}},
        {{QStringLiteral("\r")},
         {},
         QStringLiteral("「CrLf」があります、改行が「Lf」として残りますがよろしいですか？")},
        {{QStringLiteral("\n")},
         {},
         QStringLiteral("「CrLf」があります、改行が「Cr」として残りますがよろしいですか？")},
        {{QStringLiteral("\b")}, {QStringLiteral("\b")}, {}},
        {{QStringLiteral("\t")}, {QStringLiteral("\t")}, {}},
    };
    return recipes[int(command)];
}

std::optional<QString> EvaluateRecipe(const RemovalRecipe& recipe, QStringView text,
                                      const std::function<bool(QStringView question)>& confirm) {
    if (!recipe.preTest.empty()) {
        bool any = false;
        for (const QString& t : recipe.preTest)
            any = any || text.contains(t);
        if (!any)
            return std::nullopt;
    }
    if (!recipe.confirmation.isEmpty() && text.contains(u"\r\n") && !confirm(recipe.confirmation))
        return std::nullopt;
    std::vector<QStringView> targets(recipe.targets.begin(), recipe.targets.end());
    return RemoveChars(text, targets);
}

} // namespace trindle::engine
