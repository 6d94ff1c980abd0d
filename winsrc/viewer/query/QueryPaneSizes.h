#pragma once

#include <QObject>
#include <QString>

class PaneSplitter;
class QWidget;

// The query window's two pane sizes as the settings hold them (twips): the table list's width
// ("TableListWidth") and the upper lists' height ("TableListHeight"). They are applied once
// the window has its real size, and again at every resize until the user first touches the
// program (a window manager may still size the frame after it was shown) or moves a splitter;
// without stored sizes, or with sizes the window has no room for, the lists share the width,
// and they have half the height the result list and they share. The width the lists shared
// is stored too ("TableListAreaWidth"): in a window of another width the table list's width
// takes half the difference, as it would in the window resized. What is stored is the size
// the user chose (PaneSplitter::wantedFirstSize), not what a squeezed window left of it. A
// window that never had its real size keeps the sizes it was given.
class QueryPaneSizes : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadableChars = 20;
    // The rows the result list keeps, up to half the height it shares with the lists, before
    // the lists have their stored or chosen height in a smaller window.
    static constexpr int UsefulResultRows = 10;

    // window: the query window; tables: the table list, whose size is what is stored.
    QueryPaneSizes(QWidget* window, PaneSplitter* tablesAndFields, PaneSplitter* listsAndResults, QWidget* tables,
                   const QString& section);

    // Reads the stored sizes.
    void restore();
    // Writes the sizes the panes have (or were given).
    void save() const;
    // Sizes in twips; below 1 the panes keep sharing what the window gives them.
    void setTableListWidth(int twips);
    void setTableListHeight(int twips);
    // No splitter drag and no size of the window leaves a pane without room: the lists keep
    // their header and a row or two in the window's fonts, also after a font change, and the
    // two upper lists the width of ReadableChars characters of their font (a stored
    // table-list width below that is read as that). A window too low for the lists' height
    // and UsefulResultRows of the result list takes the lists down first.
    // fields: the field list; results: the result pane, whose rows are in data's font.
    void keepMinimums(QWidget* fields, QWidget* results, QWidget* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void settle();
    void applyMinimums();
    // A table-list width in twips, at least the list's least width.
    int readableWidth(int twips) const;

    QWidget* m_window;
    PaneSplitter* m_tablesAndFields;
    PaneSplitter* m_listsAndResults;
    QWidget* m_tables;
    QString m_section;
    int m_width = 0;
    int m_height = 0;
    int m_areaWidth = 0; // the lists' shared width m_width was taken in; 0: not known
    bool m_applied = false;
    bool m_settled = false;
    QObject* m_firstInput = nullptr;
    QWidget* m_fields = nullptr;
    QWidget* m_results = nullptr;
    QWidget* m_data = nullptr;
};
