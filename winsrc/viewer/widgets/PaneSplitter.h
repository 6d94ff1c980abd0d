#pragma once

#include <QSplitter>

// A splitter of two panes that hands a change of its own size on by a fixed rule, where a
// plain QSplitter scales both panes in proportion: shared half and half between the panes, or
// all of it to the second pane while the first keeps its size. Neither pane goes below its
// minimum size (a second pane at its minimum leaves the rest of a shrinking to the first);
// the user's handle works as in any splitter.
//
// The first pane's size as the user (or setFirstSize) last chose it is kept apart from the
// size it has: a splitter squeezed for a while (its window tiled, or restored under another
// child that is maximised) gives its panes back the sizes they had once it has the room
// again, instead of keeping the squeezed ones.
class PaneSplitter : public QSplitter
{
    Q_OBJECT

public:
    enum class Change { Shared, ToSecond };

    PaneSplitter(Qt::Orientation orientation, Change change, QWidget* parent = nullptr);

    // Gives the first pane that size (clamped by both panes' minimums), the second the rest:
    // a stored size that would leave either pane below its minimum is moved up or down to it.
    void setFirstSize(int size);
    // The first pane's size as it was chosen, followed through every change of the
    // splitter's size by the rule above, whether or not the panes' minimums let it have it
    // (shared, a shrinking splitter may take it below the first pane's minimum, or below 0).
    int wantedFirstSize() const { return m_wanted; }
    // Whether the first pane at that size leaves the second its minimum, in the splitter's
    // present size.
    bool fits(int size) const;
    // The size the second pane keeps, where the splitter has room for it, before the first is
    // given its chosen size: a window made smaller than the one the first pane's size was
    // chosen in takes the first pane down before it leaves the second at its bare minimum. At
    // most half of the splitter, and never more than the second pane had when the user
    // dragged the handle (the user's own choice holds). 0 (the default) keeps none.
    void setSecondUseful(int size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int minimumOf(int index) const;
    // The first pane as near to the wanted size as the minimums let it.
    void applyWanted();

    Change m_change;
    int m_wanted = 0;
    bool m_chosen = false; // a size was given or found
    double m_shared = 0.0; // Shared: the wanted size before rounding
    int m_secondUseful = 0;
    int m_secondDragged = -1; // what the user's handle left the second pane, -1 after setFirstSize
};
