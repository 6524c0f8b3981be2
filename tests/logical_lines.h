// The logical lines of a text as the panes count them, for tests that compare a pane with a plain
// string.
#pragma once

#include <QString>

// CR LF, a lone CR and a lone LF each end one; an empty text has one line.
inline int LinesOf(const QString& text) {
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    return lines;
}
