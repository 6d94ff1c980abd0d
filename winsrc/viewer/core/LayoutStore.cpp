/*
 * Saves and restores where windows stand, how large they are and their state, and list views'
 * column widths and visibility, in settings sections, with measures converted to twips.
 * SaveFormPosition and LoadFormPosition work on a form's MDI sub-window when it has one.
 * TrackNormalGeometry attaches a NormalGeometryKeeper so that a maximised or minimised child
 * window still reports its normal rect through normalRect. Loading passes the stored rect through
 * PlaceOnScreen, which keeps it when it lies wholly on the available areas and otherwise moves and
 * sizes it onto one. Tree-widget headers carry the key "K" plus the entry number under
 * ColumnKeyRole, which StoreListViewColumnWidths maps back to entries of the column array; loading
 * that array before BuildListViewColumns lets stored widths and visibility take effect.
 */
#include "LayoutStore.h"

#include "AppContext.h"
#include "KLVQueryFieldMetaData.h"
#include "KLVTools.h"
#include "ListViewHelpers.h"
#include "NumberText.h"
#include "SettingsStore.h"
#include "Twips.h"
#include "ViewerConfig.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegion>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString readSetting(const QString& section, const QString& key)
{
    return ViewerConfig::getRaw(section, key);
}

void writeSetting(const QString& section, const QString& key, const QString& value)
{
    ViewerConfig::setRaw(section, key, value);
}

using WindowKey = LayoutStore::WindowKey;

QString keyName(WindowKey key)
{
    return LayoutStore::WindowKeyName(key);
}

// Builds "<tag>.Col<n>.Width", the same key SaveListViewColumns writes for entry n (counted from
// 1) when given a column array, so HasColumnWidth and ForgetColumnWidth address that entry.
QString columnWidthKey(const QAbstractItemView* view, int column)
{
    return LayoutStore::ListViewTag(view) + u".Col"_s + QString::number(column) + u".Width"_s;
}

double readNumber(const QString& section, const QString& key, double fallback)
{
    return NumberText::parseStored(readSetting(section, key), fallback);
}

QString wholeNumber(double value)
{
    // std::llround rounds halves away from zero, so 1234.5 twips is written as "1235".
    return QString::number(std::llround(value));
}

// An MDI child lives in its sub-window: that is what is placed and sized.
bool isDecoratedByDefault(const QWidget* w)
{
    // With CustomizeWindowHint the flags are taken as given, so no buttons are implied; otherwise
    // a top-level window or sub-window gets the default decorations, which include both buttons.
    const Qt::WindowFlags flags = w->windowFlags();
    if (flags & Qt::CustomizeWindowHint)
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::SubWindow;
}

bool hasMaxButton(const QWidget* w)
{
    // A window has the button when its flag asks for it or when it gets the default decorations;
    // these checks decide whether size and state are saved and whether state is applied on load.
    return (w->windowFlags() & Qt::WindowMaximizeButtonHint) || isDecoratedByDefault(w);
}

bool hasMinButton(const QWidget* w)
{
    return (w->windowFlags() & Qt::WindowMinimizeButtonHint) || isDecoratedByDefault(w);
}

bool isSizable(const QWidget* w)
{
    // A window with equal minimum and maximum sizes, as setFixedSize gives, counts as not sizable
    // and stores no size unless it has a maximise button.
    return w->minimumSize() != w->maximumSize();
}

int stateNumber(const QWidget* w)
{
    // Stored state codes are 0 normal, 1 minimised and 2 maximised; minimised is checked first, so
    // it wins when both state flags are set.
    if (w->isMinimized())
        return 1;
    if (w->isMaximized())
        return 2;
    return 0;
}

Qt::WindowStates statesFromNumber(Qt::WindowStates current, int number)
{
    // Only the minimised, maximised and full-screen bits are replaced; other bits, such as active,
    // stay. Any number other than 1 or 2 gives the normal state, so a full-screen window given 0
    // becomes normal.
    current &= ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (number == 1)
        current |= Qt::WindowMinimized;
    else if (number == 2)
        current |= Qt::WindowMaximized;
    return current;
}

// The dynamic property that NormalGeometryKeeper writes and normalRect reads for child windows.
const char* const NormalGeometryProperty = "NormalGeometry";

// The place and size a window keeps in the normal state.
QRect normalRect(const QWidget* w)
{
    // For a top-level window Qt keeps the normal geometry itself; it is empty when the window
    // never stood in the normal state, and then the present place is used.
    if (w->isWindow() && (w->isMinimized() || w->isMaximized()) && !w->normalGeometry().isEmpty())
        return w->normalGeometry();
    if (!w->isWindow() && (w->isMinimized() || w->isMaximized())) {
        const QRect kept = w->property(NormalGeometryProperty).toRect();
        if (kept.isValid())
            return kept;
    }
    // A top-level window's pos() is its frame's top-left while size() is its client size, so a
    // stored left and top are the outer corner; a child's geometry is relative to its parent.
    return w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
}

QList<QRect> areasFor(const QWidget* w)
{
    QList<QRect> areas;
    // A sub-window's geometry is relative to its MDI area's viewport, so the one area is the
    // viewport rect at the origin; any other child gets its parent's rect. A top-level window gets
    // each screen's available geometry, which leaves out task bars. The list is empty only when
    // there is no screen.
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(w)) {
        if (QMdiArea* area = sub->mdiArea()) {
            areas.append(QRect(QPoint(0, 0), area->viewport()->size()));
            return areas;
        }
    }
    if (!w->isWindow() && w->parentWidget()) {
        areas.append(QRect(QPoint(0, 0), w->parentWidget()->size()));
        return areas;
    }
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

void saveControl(const QString& section, const QString& name, const QRect& r, bool whole)
{
    // With whole set (list views' own places) each value is rounded to an integer; otherwise
    // NumberText::singleText formats it.
    auto text = [whole](double v) { return whole ? wholeNumber(v) : NumberText::singleText(v); };
    writeSetting(section, name + u"Left"_s, text(Twips::fromPixelsX(r.x())));
    writeSetting(section, name + u"Top"_s, text(Twips::fromPixelsY(r.y())));
    writeSetting(section, name + u"Width"_s, text(Twips::fromPixelsX(r.width())));
    writeSetting(section, name + u"Height"_s, text(Twips::fromPixelsY(r.height())));
}

// A control keeps its stored place and size only where nothing else lays it out: inside a
// splitter its stored extent along the splitter becomes its share of the splitter, inside a
// layout the layout decides, and only a free-standing control is placed as stored.
void loadControl(QWidget* control, const QString& section, const QString& name)
{
    // The present geometry is the fallback for each missing key, so a control without stored
    // values keeps its extent.
    const QRect r = control->geometry();
    const double width = readNumber(section, name + u"Width"_s, Twips::fromPixelsX(r.width()));
    const double height = readNumber(section, name + u"Height"_s, Twips::fromPixelsY(r.height()));
    QWidget* parent = control->parentWidget();
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
        const int index = splitter->indexOf(control);
        QList<int> sizes = splitter->sizes();
        // A control that the splitter does not list as one of its panes is left alone.
        if (index < 0 || index >= sizes.size())
            return;
        const bool horizontal = splitter->orientation() == Qt::Horizontal;
        // No pane goes below its minimum: a stored size that would leave this one or the
        // others below theirs (a window closed at its smallest, then opened large, or the
        // other way round) is enlarged or cut to what leaves every pane its own.
        const auto leastOf = [horizontal](const QWidget* pane) {
            // A minimum set on the pane wins; otherwise its minimum size hint is used, and a hint
            // that is unset (negative) counts as 0.
            const int given = horizontal ? pane->minimumWidth() : pane->minimumHeight();
            const QSize hint = pane->minimumSizeHint();
            return given > 0 ? given : std::max(0, horizontal ? hint.width() : hint.height());
        };
        int total = 0;
        int othersLeast = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            total += sizes[i];
            othersLeast += i == index ? 0 : leastOf(splitter->widget(i));
        }
        const int least = leastOf(control);
        const int stored = horizontal ? Twips::toPixelsX(width) : Twips::toPixelsY(height);
        // Example: sizes {200, 300}, this pane 0 with least 50, the other's least 100, stored 450:
        // total 500, upper bound max(50, 500 - 100) = 400, so wanted is 400. When the total is 0,
        // as before the splitter has been laid out, only the lower bound applies.
        const int wanted =
            total > 0 ? std::clamp(stored, least, std::max(least, total - othersLeast)) : std::max(least, stored);
        // The splitter shares out any difference to its total by weight, so the others give
        // up (or take) the change between them to keep the stored size exact.
        int others = 0;
        for (int i = 0; i < sizes.size(); ++i)
            others += i == index ? 0 : sizes[i];
        // room is what the other panes keep once this one has grown or shrunk to wanted.
        // Continuing the example: others 300, room 300 - (400 - 200) = 100, so the other pane
        // becomes 300 * 100 / 300 = 100 and the total stays 500. The product is taken in 64 bits
        // so large sizes cannot overflow; integer division may leave the total a few pixels short.
        const int room = std::max(0, others - (wanted - sizes[index]));
        for (int i = 0; i < sizes.size(); ++i) {
            if (i != index)
                sizes[i] = others > 0 ? int(qint64(sizes[i]) * room / others) : room / int(sizes.size() - 1);
        }
        sizes[index] = wanted;
        splitter->setSizes(sizes);
        return;
    }
    // A control managed by its parent's layout reads its width and height but applies nothing.
    if (parent && parent->layout() && parent->layout()->indexOf(control) >= 0)
        return;
    const double left = readNumber(section, name + u"Left"_s, Twips::fromPixelsX(r.x()));
    const double top = readNumber(section, name + u"Top"_s, Twips::fromPixelsY(r.y()));
    // A free-standing control is placed in its parent's coordinates.
    control->setGeometry(Twips::toPixelsX(left), Twips::toPixelsY(top), Twips::toPixelsX(width),
                         Twips::toPixelsY(height));
}

// Keeps a child window's place in the normal state in its property.
class NormalGeometryKeeper : public QObject
{
public:
    // The object name lets TrackNormalGeometry find a keeper already attached, so each window gets
    // one.
    static constexpr const char16_t* Name = u"NormalGeometryKeeper";

    // The window is the keeper's parent, so the keeper is deleted with it; the present geometry is
    // taken at once because a window that has not been shown gets no move or resize events yet.
    explicit NormalGeometryKeeper(QWidget* window) : QObject(window)
    {
        setObjectName(QString::fromUtf16(Name));
        window->installEventFilter(this);
        take(window);
    }

    static void take(QWidget* w)
    {
        // Geometry is recorded only while the window is neither minimised nor maximised at that
        // moment, so the property holds the last normal rect.
        if (!w->isMinimized() && !w->isMaximized())
            w->setProperty(NormalGeometryProperty, w->geometry());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            take(static_cast<QWidget*>(watched));
        // The event is always passed on; the filter only observes.
        return QObject::eventFilter(watched, event);
    }
};

// The area that holds most of the window, else the one nearest to it (areas is not empty).
const QRect& bestArea(const QRect& frame, const QList<QRect>& areas)
{
    const QRect* best = &areas.first();
    // Starting from -1 makes the first area win at once. A later area replaces it only with a
    // larger overlap, or, when all overlaps so far are 0, with a centre nearer to the frame's;
    // equal positive overlaps keep the earlier area.
    qint64 bestOverlap = -1;
    qint64 bestDistance = -1;
    for (const QRect& area : areas) {
        const QRect overlap = frame & area;
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        const QPoint d = area.center() - frame.center();
        // The squared distance is compared, in 64 bits, so no square root is needed and far-off
        // coordinates cannot overflow. Example: no overlap with A or B and B's centre nearer, so B
        // is chosen.
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (size > bestOverlap || (size == bestOverlap && size == 0 && distance < bestDistance)) {
            best = &area;
            bestOverlap = size;
            bestDistance = distance;
        }
    }
    return *best;
}

// What the window manager adds around a window: known once the window has shown, before that
// a border and title bar as large as desktops draw them, so that a window placed wholly on the
// screen stays on it when it gets them.
QSize borderOf(const QWidget* w)
{
    if (!w->isWindow())
        return QSize(0, 0);
    // The frame size minus the client size, never negative; before the window is shown they are
    // usually equal, giving 0 by 0. A frameless window keeps whatever is known, even 0.
    const QSize known = (w->frameGeometry().size() - w->size()).expandedTo(QSize(0, 0));
    if (!known.isEmpty() || (w->windowFlags() & Qt::FramelessWindowHint))
        return known;
    constexpr int Edge = 4;
    const int titleBar = std::max(w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w), 30);
    // Example: a style title bar of 20 pixels gives 30, so the estimate is 8 by 38 pixels.
    return QSize(2 * Edge, titleBar + 2 * Edge);
}

// A stored place or size in pixels; a number far beyond any screen is cut to one that still
// is (and that the arithmetic of places can take).
int storedPixels(double twips, bool horizontal)
{
    constexpr double Far = 1.0e6;
    const double pixels = twips / (horizontal ? Twips::perPixelX() : Twips::perPixelY());
    // The pixel value is cut to plus or minus one million before rounding, so an absurd stored
    // value such as 1e12 twips still yields a valid int for the placement arithmetic.
    return int(std::lround(std::clamp(pixels, -Far, Far)));
}

// Column entry number of a header key "K12" (0 when the key is no entry key).
int entryOfKey(const QString& key)
{
    if (key.size() < 2)
        return 0;
    // "K12" gives 12; a key of fewer than two characters, or one whose rest is not a number that
    // fits 32 bits, gives 0, which callers treat as no entry since entries count from 1.
    const std::optional<qint32> n = NumberText::roundToInt32(NumberText::leadingValue(key.mid(1)));
    return n ? *n : 0;
}

} // namespace

QString LayoutStore::ListViewTag(const QAbstractItemView* view)
{
    const QString tag = view->property("Tag").toString();
    // The Tag property wins; an empty or absent one falls back to the object name.
    return tag.isEmpty() ? view->objectName() : tag;
}

QHeaderView* LayoutStore::HeaderOf(const QAbstractItemView* view)
{
    // Only tree and table views have a header here; any other view gets null and so stores no
    // column widths.
    if (auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->header();
    if (auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

QString LayoutStore::ColumnKey(const QAbstractItemView* view, int column)
{
    // The key comes from the model's horizontal header data under ColumnKeyRole; a view without a
    // model has no keys.
    if (!view->model())
        return QString();
    return view->model()->headerData(column, Qt::Horizontal, ColumnKeyRole).toString();
}

QWidget* LayoutStore::WindowOf(QWidget* form)
{
    // A form shown inside the MDI area is placed and sized through its sub-window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        return sub;
    return form;
}

void LayoutStore::SaveFormPosition(QWidget* form, const QString& section, const QList<QWidget*>& controls)
{
    if (!form)
        return;
    QWidget* w = WindowOf(form);
    // The normal rect is stored even when the window is maximised or minimised; the state goes
    // separately.
    const QRect r = normalRect(w);
    // A window's place is one save: one write of the file, whatever its size.
    const SettingsStore::Batch save;
    // Width, height and state are written only for a window that can be resized or maximised; left
    // and top are written for every window.
    if (hasMaxButton(w) || isSizable(w)) {
        writeSetting(section, keyName(WindowKey::WindowState), QString::number(stateNumber(w)));
        writeSetting(section, keyName(WindowKey::WindowHeight), NumberText::singleText(Twips::fromPixelsY(r.height())));
        writeSetting(section, keyName(WindowKey::WindowWidth), NumberText::singleText(Twips::fromPixelsX(r.width())));
    }
    writeSetting(section, keyName(WindowKey::WindowLeft), NumberText::singleText(Twips::fromPixelsX(r.x())));
    writeSetting(section, keyName(WindowKey::WindowTop), NumberText::singleText(Twips::fromPixelsY(r.y())));
    // Controls are stored under their object names with fractional values; null entries are
    // skipped.
    for (QWidget* control : controls) {
        if (control)
            saveControl(section, control->objectName(), control->geometry(), false);
    }
}

void LayoutStore::TrackNormalGeometry(QWidget* subWindow)
{
    // A null window is ignored.
    if (!subWindow)
        return;
    // A window not shown yet gets its move and resize events only when it is shown: its
    // present place is taken now.
    if (subWindow->findChild<QObject*>(QString::fromUtf16(NormalGeometryKeeper::Name), Qt::FindDirectChildrenOnly))
        NormalGeometryKeeper::take(subWindow);
    else
        new NormalGeometryKeeper(subWindow);
}

void LayoutStore::LoadFormPosition(QWidget* form, const QString& section, const QList<QWidget*>& controls)
{
    // A null form is ignored.
    if (!form)
        return;
    QWidget* w = WindowOf(form);
    const bool bothButtons = hasMinButton(w) && hasMaxButton(w);
    // Returning to the normal state first makes the resize and move below set the normal place,
    // not act on a maximised or minimised window.
    if (bothButtons)
        w->setWindowState(statesFromNumber(w->windowState(), 0));

    // A window is taken at its stored place (centred at its designed size when it has none)
    // where it lies wholly on the screen (in the frame) and is not below its least size;
    // otherwise it is moved and sized onto it.
    const QSize designed = w->size();
    const QSize border = borderOf(w);
    const double height = readNumber(section, keyName(WindowKey::WindowHeight), Twips::fromPixelsY(designed.height()));
    const double width = readNumber(section, keyName(WindowKey::WindowWidth), Twips::fromPixelsX(designed.width()));
    // A stored size that is none is the designed one.
    QSize size(storedPixels(width, true), storedPixels(height, false));
    if (size.width() <= 0)
        size.setWidth(designed.width());
    if (size.height() <= 0)
        size.setHeight(designed.height());

    const QList<QRect> areas = areasFor(w);
    // The first area (for screens, the primary one) is used only to centre a window that has no
    // stored place.
    const QRect home = areas.isEmpty() ? QRect(0, 0, 0, 0) : areas.first();
    // Centred with the border the window has, if it has one yet.
    const QSize frameSize =
        w->isWindow() ? size + (w->frameGeometry().size() - designed).expandedTo(QSize(0, 0)) : size;
    const double defaultLeft = Twips::fromPixelsX(home.x() + (home.width() - frameSize.width()) / 2);
    const double defaultTop = Twips::fromPixelsY(home.y() + (home.height() - frameSize.height()) / 2);
    const double left = readNumber(section, keyName(WindowKey::WindowLeft), defaultLeft);
    const double top = readNumber(section, keyName(WindowKey::WindowTop), defaultTop);
    const QPoint place(storedPixels(left, true), storedPixels(top, false));
    // The least size is what the window's layout needs, or the least size it was given.
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    // The stored place is the outer corner while size is the client size, so the border is added
    // for the check and taken off again for resize. Example: 800 by 600 with an 8 by 38 border is
    // checked as 808 by 638.
    const QRect onScreen = PlaceOnScreen(QRect(place, size + border), least + border, designed + border, areas);
    w->resize(onScreen.size() - border);
    w->move(onScreen.topLeft());

    if (bothButtons) {
        // The present state is the fallback; the stored number is truncated by int(), so 2
        // maximises. State is applied only to windows with both buttons.
        const double state = readNumber(section, keyName(WindowKey::WindowState), stateNumber(w));
        w->setWindowState(statesFromNumber(w->windowState(), int(state)));
    }
    for (QWidget* control : controls) {
        if (control)
            loadControl(control, section, control->objectName());
    }
}

void LayoutStore::SaveListViewColumns(QAbstractItemView* view, const QString& section, bool withPosition,
                                      ListViewColumnArray* columns)
{
    if (!view)
        return;
    // A Batch groups the writes that follow until it goes out of scope, as in SaveFormPosition.
    const SettingsStore::Batch save;
    const QString tag = ListViewTag(view);
    if (columns) {
        // The array is first refreshed from the header, so widths the user set are the ones
        // written.
        StoreListViewColumnWidths(view, *columns);
        for (qsizetype i = 1; i <= columns->size(); ++i) {
            const ListViewColumnProperty& entry = (*columns)[i - 1];
            const QString prefix = tag + u".Col"_s + QString::number(i);
            writeSetting(section, prefix + u".Width"_s, QString::number(entry.Width));
            writeSetting(section, prefix + u".Visible"_s, ViewerConfig::boolText(entry.Visible));
        }
    } else if (QHeaderView* header = HeaderOf(view)) {
        // Without an array each header section is stored under its own key, such as "K3", in
        // rounded twips; sections without a key are skipped.
        for (int c = 0; c < header->count(); ++c) {
            const QString key = ColumnKey(view, c);
            if (!key.isEmpty())
                writeSetting(section, key, wholeNumber(Twips::fromPixelsX(header->sectionSize(c))));
        }
    }
    if (withPosition)
        saveControl(section, view->objectName(), view->geometry(), true);
}

void LayoutStore::LoadListViewColumns(QAbstractItemView* view, const QString& section, bool withPosition,
                                      ListViewColumnArray* columns)
{
    if (!view)
        return;
    const QString tag = ListViewTag(view);
    if (columns) {
        for (qsizetype i = 1; i <= columns->size(); ++i) {
            ListViewColumnProperty& entry = (*columns)[i - 1];
            const QString prefix = tag + u".Col"_s + QString::number(i);
            // A stored width is taken only when it parses to a 32-bit value that is not negative
            // and differs from the entry's; only then is it marked as given.
            const std::optional<qint32> width =
                NumberText::roundToInt32(readNumber(section, prefix + u".Width"_s, entry.Width));
            // A column shown at its default width is saved at its design (below), and that is
            // what it reads back as.
            if (width && *width >= 0 && *width != entry.Width) {
                entry.Width = *width;
                entry.WidthGiven = true;
            }
            // A missing or unreadable Visible value leaves the column shown.
            entry.Visible = ViewerConfig::parseBool(readSetting(section, prefix + u".Visible"_s)).value_or(true);
        }
    } else if (QHeaderView* header = HeaderOf(view)) {
        for (int c = 0; c < header->count(); ++c) {
            const QString key = ColumnKey(view, c);
            if (key.isEmpty())
                continue;
            const double width = readNumber(section, key, Twips::fromPixelsX(header->sectionSize(c)));
            // Stored widths are applied directly to keyed sections; a negative result becomes 0.
            header->resizeSection(c, std::max(0, Twips::toPixelsX(width)));
        }
    }
    if (withPosition)
        loadControl(view, section, view->objectName());
}

void LayoutStore::InitListViewColumnProps(qint32 messageBase, ListViewColumnArray& columns)
{
    // Example: base 1000 gives entry 3 the text of message 1003.
    for (qsizetype i = 1; i <= columns.size(); ++i)
        columns[i - 1].Descr =
            App().MessageTexts.GetMessageTextByNr(messageBase + i, QString(u"Col "_s + QString::number(i)));
}

void LayoutStore::BuildListViewColumns(QTreeWidget* view, qint32 messageBase, ListViewColumnArray& columns,
                                       const QList<QSharedPointer<KLVQueryFieldMetaData>>& fieldMetaData,
                                       QMenu* captionMenu)
{
    if (!view)
        return;
    // The user's present widths are taken into the array before the headers are rebuilt, so a
    // rebuild keeps them.
    StoreListViewColumnWidths(view, columns);
    if (fieldMetaData.size() > columns.size()) {
        columns.resize(fieldMetaData.size());
        // Every entry's caption is set again, not only those of the new entries.
        InitListViewColumnProps(messageBase, columns);
    }
    if (!columns.isEmpty())
        columns[0].Visible = true;

    struct Header
    {
        QString key;
        QString text;
        int width;
        bool given;
        bool right;
        KLVActiveX::KLV_DataType type;
    };
    QList<Header> headers;
    for (qsizetype i = 1; i <= columns.size(); ++i) {
        ListViewColumnProperty& entry = columns[i - 1];
        if (!entry.Visible)
            continue;
        // An entry takes the field of the same index only when it has none yet; its caption falls
        // back to the field's description.
        if (!entry.FieldMetaData && i <= fieldMetaData.size())
            entry.FieldMetaData = fieldMetaData[i - 1];
        if (entry.Descr.isEmpty() && entry.FieldMetaData)
            entry.Descr = entry.FieldMetaData->Description();
        // Numeric fields are right-aligned, except in the first column, which is always
        // left-aligned.
        const bool right = i >= 2 && entry.FieldMetaData && IsNumericFieldType(entry.FieldMetaData->ERPType());
        // The column sorts as its field's type asks.
        const KLVActiveX::KLV_DataType type =
            entry.FieldMetaData ? KLVTools::DataTypeOf(entry.FieldMetaData->ERPType()) : KLVActiveX::klvString;
        // The key uses the entry number, not the column position, so hidden entries leave gaps:
        // with entries 1 and 3 shown, columns 0 and 1 are keyed "K1" and "K3", which entryOfKey
        // maps back.
        headers.append(
            {u"K"_s + QString::number(i), entry.Descr, Twips::toPixelsX(entry.Width), entry.WidthGiven, right, type});
    }

    view->setColumnCount(int(headers.size()));
    QTreeWidgetItem* headerItem = view->headerItem();
    for (int c = 0; c < headers.size(); ++c) {
        const Header& h = headers[c];
        headerItem->setText(c, h.text);
        headerItem->setData(c, ColumnKeyRole, h.key);
        const Qt::Alignment align = (h.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        headerItem->setTextAlignment(c, align);
        ListViewHelpers::SetColumnDataType(view, c, h.type);
        // Widths the user set are applied as they are; the others go through
        // SetDefaultColumnWidth, and StoreListViewColumnWidths checks HasDefaultWidth before
        // taking a width as the user's.
        if (h.given)
            view->header()->resizeSection(c, std::max(0, h.width));
        else
            ListViewHelpers::SetDefaultColumnWidth(view, c, h.width);
    }

    if (captionMenu) {
        QList<QAction*> actions = captionMenu->actions();
        for (int c = 0; c < headers.size(); ++c) {
            // Existing actions are reused in order and missing ones added; the data is the
            // column's position from 1, which differs from the entry number when entries are
            // hidden.
            QAction* action = c < actions.size() ? actions[c] : captionMenu->addAction(QString());
            action->setText(headers[c].text);
            action->setData(c + 1);
            action->setVisible(true);
            action->setEnabled(true);
        }
        // Surplus actions are removed, and deleted only when the menu is their parent.
        for (qsizetype c = headers.size(); c < actions.size(); ++c) {
            captionMenu->removeAction(actions[c]);
            if (actions[c]->parent() == captionMenu)
                delete actions[c];
        }
    }
}

void LayoutStore::StoreListViewColumnWidths(const QAbstractItemView* view, ListViewColumnArray& columns)
{
    const QHeaderView* header = view ? HeaderOf(view) : nullptr;
    if (!header)
        return;
    for (int c = 0; c < header->count(); ++c) {
        // The key maps the header column back to its entry; columns without a valid entry number
        // are skipped.
        const int i = entryOfKey(ColumnKey(view, c));
        // A column at its default width keeps its design: it is not the user's choice.
        if (i >= 1 && i <= columns.size() && !ListViewHelpers::HasDefaultWidth(view, c)) {
            columns[i - 1].Width = int(std::lround(Twips::fromPixelsX(header->sectionSize(c))));
            columns[i - 1].WidthGiven = true;
        }
    }
}

bool LayoutStore::IsNumericFieldType(const QString& typeCode)
{
    // Only long, integer, byte and real types count as numeric.
    const int type = KLVTools().GetDataType(typeCode);
    return type == klvLongInt || type == klvInteger || type == klvByte || type == klvReal;
}

QRect LayoutStore::PlaceOnScreen(const QRect& frame, const QSize& least, const QSize& designed,
                                 const QList<QRect>& areas)
{
    // A non-positive width or height becomes the designed one, and then both are raised to at
    // least least.
    QSize size = frame.size();
    if (size.width() <= 0)
        size.setWidth(designed.width());
    if (size.height() <= 0)
        size.setHeight(designed.height());
    size = size.expandedTo(least);
    const QRect stored(frame.topLeft(), size);
    if (areas.isEmpty())
        return stored;
    QRegion screens;
    for (const QRect& area : areas)
        screens += area;
    // A rect that lies wholly within the union of the areas, even across two screens, is kept as
    // it is.
    if (QRegion(stored).subtracted(screens).isEmpty())
        return stored;

    const QRect& a = bestArea(stored, areas);
    // The size is cut to the chosen area, then raised to least again, so least wins over a smaller
    // area.
    size = size.boundedTo(a.size()).expandedTo(least);
    // QRect's right() is left + width - 1, hence the + 1. Example: area 0 to 1919, width 800,
    // stored left 1500: the largest left is 1120. A window wider than the area is pinned to its
    // left edge by the max.
    const int left = std::clamp(stored.left(), a.left(), std::max(a.left(), a.right() + 1 - size.width()));
    const int top = std::clamp(stored.top(), a.top(), std::max(a.top(), a.bottom() + 1 - size.height()));
    return QRect(QPoint(left, top), size);
}

QPoint LayoutStore::ReachablePosition(const QRect& frame, const QList<QRect>& areas, int titleBarHeight)
{
    if (areas.isEmpty())
        return frame.topLeft();
    // Up to 100 pixels of the title bar must show, less for a narrower window.
    const int grip = std::min(100, std::max(1, frame.width())); // this much of the title bar must show
    const QRect titleBar(frame.left(), frame.top(), std::max(1, frame.width()), titleBarHeight);
    for (const QRect& area : areas) {
        const QRect seen = titleBar & area;
        // A place is kept when, on some area, the title bar shows its full height (or the area's,
        // when that is smaller) and at least grip pixels wide.
        if (seen.height() >= std::min(titleBarHeight, area.height()) && seen.width() >= grip)
            return frame.topLeft();
    }
    const QRect& a = bestArea(frame, areas);
    const int minTop = a.top();
    const int maxTop = std::max(minTop, a.bottom() + 1 - titleBarHeight);
    // The window may hang off the left until only grip pixels remain and off the right likewise.
    // Example: area 0 to 1919, width 800: left ranges from -700 to 1820, and top from the area's
    // top to where the title bar still fits.
    const int minLeft = a.left() - frame.width() + grip;
    const int maxLeft = std::max(minLeft, a.right() + 1 - grip);
    return QPoint(std::clamp(frame.left(), minLeft, maxLeft), std::clamp(frame.top(), minTop, maxTop));
}

QString LayoutStore::WindowKeyName(WindowKey key)
{
    switch (key) {
    case WindowKey::WindowLeft:
        return u"WindowLeft"_s;
    case WindowKey::WindowTop:
        return u"WindowTop"_s;
    case WindowKey::WindowWidth:
        return u"WindowWidth"_s;
    case WindowKey::WindowHeight:
        return u"WindowHeight"_s;
    case WindowKey::WindowState:
        return u"WindowState"_s;
    case WindowKey::TableListWidth:
        return u"TableListWidth"_s;
    case WindowKey::TableListHeight:
        return u"TableListHeight"_s;
    case WindowKey::TableListAreaWidth:
        return u"TableListAreaWidth"_s;
    }
    // A value outside the enum gives an empty name.
    return QString();
}

QString LayoutStore::WindowValue(const QString& section, WindowKey key)
{
    return readSetting(section, WindowKeyName(key));
}

void LayoutStore::SetWindowValue(const QString& section, WindowKey key, const QString& value)
{
    writeSetting(section, WindowKeyName(key), value);
}

bool LayoutStore::HasStoredPlace(const QString& section)
{
    // Only the width key is checked, and SaveFormPosition writes it only for sizable windows or
    // those with a maximise button.
    return !WindowValue(section, WindowKey::WindowWidth).isEmpty();
}

bool LayoutStore::HasColumnWidth(const QAbstractItemView* view, const QString& section, int column)
{
    // Uses the key that SaveListViewColumns writes with a column array.
    return !readSetting(section, columnWidthKey(view, column)).isEmpty();
}

void LayoutStore::ForgetColumnWidth(const QAbstractItemView* view, const QString& section, int column)
{
    ViewerConfig::removeRaw(section, columnWidthKey(view, column));
}
