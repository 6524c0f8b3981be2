// A dialog's controls made from its table of controls: each row's widget made by the dialog, named
// after the row and dressed by the dialog, and the widgets that take the focus set one after the
// other in the rows' tab order.
#pragma once

#include "platform/program_closing.h"

#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace trindle::ui {

// `make(row)` returns the row's new widget; `dress(row, widget)` gives it what the dialog adds and
// returns its place in the tab order, or std::nullopt for a widget that takes no focus.
template <typename Row, std::size_t N, typename Make, typename Dress>
void BuildControlTable(const Row (&rows)[N], const Make& make, const Dress& dress) {
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const Row& row : rows) {
        QWidget* widget = make(row);
        widget->setObjectName(row.name.toString());
        if (const std::optional<int> tab = dress(row, *widget))
            tabOrder.emplace_back(*tab, widget);
    }
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

// Runs `handler` whenever `sender` sends `signal`. Each handler ends at its own boundary: nothing
// escapes into Qt, and a close of the program that ended one of its waits ends the handler.
template <typename Sender, typename Signal, typename Handler>
void OnSignal(Sender* sender, Signal signal, QObject* context, Handler handler) {
    QObject::connect(sender, signal, context, [handler] { platform::RunHandler(handler); });
}

} // namespace trindle::ui
