// The six clean-up commands as a table, and the three steps that evaluate one of them.
#include "engine/occurs.h"
#include "engine/text_engine.h"

#include <array>
#include <utility>

namespace trindle::engine {

const RemovalRecipe& RecipeFor(CleanupCommand command) {
    // command, {targets in removal order}, {pre-test: work to do when one occurs}, question asked
    // before the removal when the text holds a CR LF pair
    static const std::array<std::pair<CleanupCommand, RemovalRecipe>, 6> recipes = {{
        {CleanupCommand::RemoveSpaces,
         {{QStringLiteral("\u3000"), QStringLiteral(" ")},
          {QStringLiteral("\u3000"), QStringLiteral(" ")},
          {}}},
        {CleanupCommand::RemoveCrLf, {{QStringLiteral("\r\n")}, {QStringLiteral("\r\n")}, {}}},
        {CleanupCommand::RemoveCr,
         {{QStringLiteral("\r")},
          {},
          QStringLiteral("「CrLf」があります、改行が「Lf」として残りますがよろしいですか？")}},
        {CleanupCommand::RemoveLf,
         {{QStringLiteral("\n")},
          {},
          QStringLiteral("「CrLf」があります、改行が「Cr」として残りますがよろしいですか？")}},
        {CleanupCommand::RemoveBackspaces, {{QStringLiteral("\b")}, {QStringLiteral("\b")}, {}}},
        {CleanupCommand::RemoveTabs, {{QStringLiteral("\t")}, {QStringLiteral("\t")}, {}}},
    }};
    for (const auto& [c, recipe] : recipes) {
        if (c == command)
            return recipe;
    }
    Q_UNREACHABLE();
}

std::optional<QString> EvaluateRecipe(const RemovalRecipe& recipe, QStringView text,
                                      const std::function<bool(QStringView question)>& confirm) {
    if (!recipe.preTest.empty()) {
        bool work = false;
        for (const QString& test : recipe.preTest)
            work = work || detail::Occurs(text, test);
        if (!work)
            return std::nullopt;
    }
    // Without a way to ask, the answer is not Yes.
    if (!recipe.confirmation.isEmpty() && detail::Occurs(text, u"\r\n") &&
        !(confirm && confirm(recipe.confirmation))) {
        return std::nullopt;
    }
    std::vector<QStringView> targets(recipe.targets.begin(), recipe.targets.end());
    return RemoveChars(text, targets);
}

} // namespace trindle::engine
