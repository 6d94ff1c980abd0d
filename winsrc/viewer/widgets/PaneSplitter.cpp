#include "PaneSplitter.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

PaneSplitter::PaneSplitter(Qt::Orientation orientation, Change change, QWidget* parent)
    : QSplitter(orientation, parent), m_change(change)
{
    setChildrenCollapsible(false);
    // What the user's handle leaves is his choice.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> now = sizes();
        if (now.size() == 2) {
            m_wanted = now[0];
            m_shared = now[0];
            m_chosen = true;
            m_secondDragged = now[1];
        }
    });
}

int PaneSplitter::minimumOf(int index) const
{
    const QWidget* w = widget(index);
    if (!w)
        return 0;
    // What the splitter itself keeps: the minimum size given, else what the pane's layout
    // needs (a splitter of lists inside has no minimum of its own, only its lists').
    const bool horizontal = orientation() == Qt::Horizontal;
    const int given = horizontal ? w->minimumWidth() : w->minimumHeight();
    const QSize hint = w->minimumSizeHint();
    return given > 0 ? given : std::max(0, horizontal ? hint.width() : hint.height());
}

bool PaneSplitter::fits(int size) const
{
    const QList<int> now = sizes();
    if (now.size() != 2)
        return false;
    const int total = now[0] + now[1];
    return total > 0 && size <= total - minimumOf(1);
}

void PaneSplitter::setFirstSize(int size)
{
    m_wanted = size;
    m_shared = size;
    m_chosen = true;
    m_secondDragged = -1;
    applyWanted();
}

void PaneSplitter::setSecondUseful(int size)
{
    m_secondUseful = std::max(0, size);
    applyWanted();
}

void PaneSplitter::applyWanted()
{
    const QList<int> now = sizes();
    if (now.size() != 2 || !m_chosen)
        return;
    const int total = now[0] + now[1];
    if (total <= 0)
        return;
    const int low = minimumOf(0);
    int useful = std::min(m_secondUseful, total / 2);
    if (m_secondDragged >= 0)
        useful = std::min(useful, m_secondDragged);
    const int high = std::max(low, total - std::max(minimumOf(1), useful));
    const int first = std::clamp(m_wanted, low, high);
    if (first != now[0])
        setSizes({first, total - first});
}

void PaneSplitter::resizeEvent(QResizeEvent* event)
{
    const QList<int> before = sizes();
    QSplitter::resizeEvent(event);
    if (before.size() != 2 || count() != 2)
        return;
    const int oldTotal = before[0] + before[1];
    const QList<int> after = sizes();
    const int delta = after[0] + after[1] - oldTotal;
    if (oldTotal <= 0 || delta == 0)
        return;
    // A splitter whose first pane was never given a size starts from the one it has.
    if (!m_chosen) {
        m_wanted = before[0];
        m_shared = before[0];
        m_chosen = true;
    }
    // Shared, the second pane takes what is left of an odd change. Either way the second pane
    // keeps its minimum: beyond that the first one gives, and takes it back when the room
    // comes back.
    if (m_change == Change::Shared) {
        m_shared += delta / 2.0;
        m_wanted = int(std::floor(m_shared));
    }
    applyWanted();
}
