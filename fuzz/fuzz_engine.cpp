// libFuzzer target for the text engine. The input is three control bytes, then UTF-16 code units
// (little-endian): the text, and from it a find text and a replacement text. Every operation runs
// and is checked against the plain reference of the tests and against its own invariants; removal,
// reverse and the occurrence test also run cut into two to nine pieces (a large text is cut by its
// size alone, so the fuzzer's short texts reach the cuts only this way).
#include "../tests/engine/reference.h"
#include "engine/case_fold.h"
#include "engine/grapheme_solo.h"
#include "engine/occurs.h"
#include "engine/removal.h"
#include "engine/reverse.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace trindle::engine;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "engine check failed: %s\n", what);
        std::abort();
    }
}

// Reverse twice gives the text back when every character stands alone and no LF is followed by a
// CR (the two would come back as a CR LF pair).
bool ReversesTwiceToItself(const QString& text) {
    if (text.contains(u"\n\r"))
        return false;
    for (QChar c : text) {
        if (c.isSurrogate() || !detail::GraphemeSolo::Unit(c.unicode()))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t findAt = data[1];
    const uint8_t lengths = data[2];
    data += 3;
    size -= 3;
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);

    detail::UseScalarKernels(flags & 1);
    const bool turkic = flags & 2;
    // Each call in pieces starts threads: only inputs with the high flag take them, and then one
    // recipe each, so that the run keeps most of its pace.
    const bool inPieces = flags & 0x80;
    const int pieces = 2 + ((flags >> 2) & 7);
    const int recipeInPieces = inPieces ? findAt % 6 : -1;
    detail::OverrideCaseRules(turkic ? detail::CaseRules::Turkic : detail::CaseRules::Default);

    // Counting and removal.
    check(CountChars(text) == reference::CountChars(text), "CountChars agrees with the reference");
    int index = 0;
    for (CleanupCommand command :
         {CleanupCommand::RemoveSpaces, CleanupCommand::RemoveCrLf, CleanupCommand::RemoveCr,
          CleanupCommand::RemoveLf, CleanupCommand::RemoveBackspaces, CleanupCommand::RemoveTabs}) {
        const RemovalRecipe& recipe = RecipeFor(command);
        std::vector<QStringView> targets(recipe.targets.begin(), recipe.targets.end());
        const QString removed = RemoveChars(text, targets);
        for (const QString& target : recipe.targets) {
            // A CR LF pair can form where a pair was taken out (CR CR LF LF); single units cannot.
            if (target.size() == 1)
                check(!removed.contains(target), "no target unit is left");
        }
        check(removed ==
                  reference::RemoveChars(text, QStringList(recipe.targets.begin(), recipe.targets.end())),
              "RemoveChars agrees with the reference");
        if (index++ == recipeInPieces)
            check(detail::RemoveCharsInPieces(text, targets, pieces) == removed, "removal in pieces agrees");
    }

    // Reverse.
    const std::optional<QString> reversed = ReverseText(text);
    const QString expected = reference::ReverseText(text);
    check(reversed.has_value() == !expected.isNull(), "refusal agrees with the reference");
    if (inPieces) {
        const std::optional<QString> mirrored = detail::ReverseTextInPieces(text, pieces);
        check(mirrored.has_value() == reversed.has_value() && (!mirrored || *mirrored == *reversed),
              "reverse in pieces agrees");
    }
    if (reversed) {
        check(*reversed == expected, "ReverseText agrees with the reference");
        if (ReversesTwiceToItself(text)) {
            const std::optional<QString> twice = ReverseText(*reversed);
            check(twice && *twice == text, "reverse twice gives the text back");
        }
    }

    // Find and replace, on a find text and a replacement taken from the input.
    if (text.size() <= 4096) {
        const qsizetype from = text.isEmpty() ? 0 : findAt % text.size();
        const QString find = text.mid(from, 1 + (lengths & 15));
        const QString replacement = text.mid(from / 2, lengths >> 4);
        const qint32 start = qint32(findAt) - 2;
        check(!inPieces || find.isEmpty() ||
                  detail::OccursInPieces(text, find, pieces) == text.contains(find),
              "Occurs in pieces agrees");
        for (const bool ignoreCase : {false, true}) {
            const CompareMode mode = ignoreCase ? CompareMode::IgnoreCase : CompareMode::Exact;
            check(FindFrom(text, find, start, mode) ==
                      reference::FindFrom(text, find, start, ignoreCase, turkic),
                  "FindFrom agrees with the reference");
            check(ReplaceEvery(text, find, replacement, mode) ==
                      reference::ReplaceEvery(text, find, replacement, ignoreCase, turkic),
                  "ReplaceEvery agrees with the reference");
        }
    }
    return 0;
}
