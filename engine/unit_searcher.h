// Finds a fixed find text in a text, exactly or with simple case folding, in time linear in the
// text whatever the two contain: a vector filter on the first and last unit of the find text with a
// check of each candidate, and the two-way algorithm as soon as the checks cost more than the scan.
#pragma once

#include "engine/case_fold.h"
#include "engine/text_engine.h"

#include <QStringView>

#include <string>

namespace trindle::engine::detail {

class UnitSearcher {
public:
    // The find text must stay alive as long as the searcher in exact mode.
    UnitSearcher(QStringView find, CompareMode mode);

    // Position (0-based) of the first occurrence that begins at `from` or later, or -1.
    // A searcher keeps its state across calls on the same text (ReplaceEvery's scan).
    qsizetype Find(QStringView text, qsizetype from);

    qsizetype Length() const { return m_; }

private:
    bool CheckCandidate(const char16_t* s, qsizetype n, qsizetype at, qsizetype& work) const;
    qsizetype TwoWay(const char16_t* s, qsizetype n, qsizetype from);
    template <class UnitAt> qsizetype TwoWayWith(UnitAt unitAt, qsizetype n, qsizetype from) const;
    void PrepareTwoWay();

    std::u16string folded_; // the find text folded, in ignore-case mode
    const char16_t* p_ = nullptr;
    qsizetype m_ = 0;
    const CaseFoldTable* table_ = nullptr; // null: exact
    bool filter_ = false;
    char16_t first_[4] = {};
    char16_t last_[4] = {};

    bool useTwoWay_ = false;
    qsizetype checked_ = 0; // units compared while checking candidates
    qsizetype scanned_ = 0; // units the scan has passed

    bool twoWayReady_ = false;
    bool periodic_ = false;
    qsizetype suffix_ = 0;
    qsizetype period_ = 1;
};

} // namespace trindle::engine::detail
