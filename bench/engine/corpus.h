// The benchmark's text: about 100 MB of UTF-16 in lines of mixed Japanese and ASCII, as Trindle's
// users paste it: CR LF line ends with some lone CR and LF, tabs, both kinds of space, a few
// backspaces and some emoji. Generated from a fixed seed, so every run measures the same text.
#pragma once

#include <QString>

namespace trindle::bench {

const QString& Corpus();

// The same kind of text with one word in about twenty a decomposed kana (か and U+3099).
const QString& DecomposedKanaCorpus();

} // namespace trindle::bench
