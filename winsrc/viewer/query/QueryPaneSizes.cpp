#include "QueryPaneSizes.h"

#include "LayoutStore.h"
#include "NumberText.h"
#include "PaneSplitter.h"
#include "Twips.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// Calls back at the first key or mouse button the user presses anywhere in the program.
class FirstInputWatcher : public QObject
{
public:
    FirstInputWatcher(QObject* parent, std::function<void()> onInput) : QObject(parent), m_onInput(std::move(onInput))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && event->spontaneous()) {
            qApp->removeEventFilter(this);
            // The callback may delete this watcher: nothing of it is used after the call.
            const std::function<void()> onInput = m_onInput;
            onInput();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onInput;
};

} // namespace

QueryPaneSizes::QueryPaneSizes(QWidget* window, PaneSplitter* tablesAndFields, PaneSplitter* listsAndResults,
                               QWidget* tables, const QString& section)
    : QObject(window), m_window(window), m_tablesAndFields(tablesAndFields), m_listsAndResults(listsAndResults),
      m_tables(tables), m_section(section)
{
    window->installEventFilter(this);
    // A splitter the user moves is his: the stored sizes are not put back after that.
    for (QSplitter* splitter : {static_cast<QSplitter*>(tablesAndFields), static_cast<QSplitter*>(listsAndResults)})
        connect(splitter, &QSplitter::splitterMoved, this, [this] { settle(); });
}

void QueryPaneSizes::restore()
{
    // A stored whole number of twips; a missing setting or no number keeps none.
    const auto stored = [this](LayoutStore::WindowKey key) -> std::optional<qint32> {
        const QString text = LayoutStore::WindowValue(m_section, key);
        return NumberText::isNumber(text) ? NumberText::roundToInt32(NumberText::leadingValue(text)) : std::nullopt;
    };
    if (const auto w = stored(LayoutStore::WindowKey::TableListWidth); w && *w >= 1)
        m_width = readableWidth(*w);
    if (const auto h = stored(LayoutStore::WindowKey::TableListHeight); h && *h >= 1)
        m_height = *h;
    if (const auto a = stored(LayoutStore::WindowKey::TableListAreaWidth); a && *a >= 1)
        m_areaWidth = *a;
}

void QueryPaneSizes::save() const
{
    const auto twips = [](double value) { return QString::number(std::lround(value)); };
    if (!m_applied) {
        LayoutStore::SetWindowValue(m_section, LayoutStore::WindowKey::TableListWidth, QString::number(m_width));
        LayoutStore::SetWindowValue(m_section, LayoutStore::WindowKey::TableListHeight, QString::number(m_height));
        if (m_areaWidth >= 1)
            LayoutStore::SetWindowValue(m_section, LayoutStore::WindowKey::TableListAreaWidth,
                                        QString::number(m_areaWidth));
        return;
    }
    // The sizes the user chose, not what a squeezed window leaves of them for the moment. A
    // chosen width that a narrower window took below the list's minimum is stored as the
    // minimum in a window wider by twice the difference: the same width in every other window.
    const int wanted = m_tablesAndFields->wantedFirstSize();
    const int width = std::max(wanted, m_tables->minimumWidth());
    const QList<int> sizes = m_tablesAndFields->sizes();
    const int area = sizes.value(0) + sizes.value(1) + 2 * (width - wanted);
    const int height = std::max(m_listsAndResults->wantedFirstSize(), m_tables->minimumHeight());
    LayoutStore::SetWindowValue(m_section, LayoutStore::WindowKey::TableListWidth, twips(Twips::fromPixelsX(width)));
    LayoutStore::SetWindowValue(m_section, LayoutStore::WindowKey::TableListHeight, twips(Twips::fromPixelsY(height)));
    LayoutStore::SetWindowValue(m_section, LayoutStore::WindowKey::TableListAreaWidth, twips(Twips::fromPixelsX(area)));
}

void QueryPaneSizes::setTableListWidth(int twips)
{
    if (twips < 1)
        return; // the splitter shares a change of the width half and half
    m_width = readableWidth(twips);
    m_areaWidth = 0; // a width for the window as it is
    if (m_window->isVisible())
        m_tablesAndFields->setFirstSize(Twips::toPixelsX(twips));
}

void QueryPaneSizes::setTableListHeight(int twips)
{
    if (twips < 1)
        return; // the result list takes a change of the height
    m_height = twips;
    if (m_window->isVisible())
        m_listsAndResults->setFirstSize(Twips::toPixelsY(twips));
}

void QueryPaneSizes::apply()
{
    if (!m_window->isVisible())
        return;
    // A stored size the window has room for comes back as it was (enlarged to the pane's
    // minimum where it is less; the result list keeps its useful share, PaneSplitter::
    // setSecondUseful); one it has no room for, taken in a larger window, gives way to the
    // default share: the lists half of the width, and half of the height they share with the
    // result list. A width taken while the lists shared another width is first moved by
    // half the difference, as a window resized from that width to this one shares it.
    const auto place = [](PaneSplitter* splitter, int pixels) {
        const QList<int> sizes = splitter->sizes();
        const int half = (sizes.value(0) + sizes.value(1)) / 2;
        splitter->setFirstSize(pixels >= 1 && splitter->fits(pixels) ? pixels : half);
    };
    int width = m_width >= 1 ? Twips::toPixelsX(m_width) : 0;
    if (width >= 1 && m_areaWidth >= 1) {
        const QList<int> sizes = m_tablesAndFields->sizes();
        width += (sizes.value(0) + sizes.value(1) - Twips::toPixelsX(m_areaWidth)) / 2;
        width = std::max(width, 1);
    }
    place(m_tablesAndFields, width);
    place(m_listsAndResults, m_height >= 1 ? Twips::toPixelsY(m_height) : 0);
    m_applied = true;
}

void QueryPaneSizes::settle()
{
    m_settled = true;
    if (m_firstInput) {
        m_firstInput->deleteLater();
        m_firstInput = nullptr;
    }
}

void QueryPaneSizes::keepMinimums(QWidget* fields, QWidget* results, QWidget* data)
{
    m_fields = fields;
    m_results = results;
    m_data = data;
    data->installEventFilter(this);
    applyMinimums();
}

int QueryPaneSizes::readableWidth(int twips) const
{
    // A width stored while the window was squeezed (a window closed at its smallest) would
    // open the list as narrow again: it is never read as less than the list's least width.
    const int least = int(std::ceil(Twips::fromPixelsX(m_tables->minimumWidth())));
    return std::max(twips, least);
}

void QueryPaneSizes::applyMinimums()
{
    const QFontMetrics form(m_window->font());
    const QFontMetrics data(m_data->font());
    const int row = data.height() + 4;
    const int header = form.height() + 8;
    // The upper lists stay readable, each at the window's least size too: a name of some
    // length in the lists' font beside the vertical scroll bar. A shrinking window shares
    // its change between them, so the one that was narrow before stops here.
    const int scrollBar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_data);
    const int readable = ReadableChars * data.averageCharWidth() + scrollBar;
    for (QWidget* list : {m_tables, m_fields})
        list->setMinimumSize(readable, header + 2 * row);
    m_results->setMinimumSize(10 * form.averageCharWidth(), header + 3 * row);
    // A window smaller than the one the lists' height was chosen in still shows rows enough
    // of the result list to read it.
    m_listsAndResults->setSecondUseful(header + UsefulResultRows * row);
}

bool QueryPaneSizes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange && m_data && (watched == m_window || watched == m_data))
        applyMinimums();
    if (watched != m_window || m_settled)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        apply();
        // The stored sizes hold until the user first touches the program: whatever sizes the
        // frame gets until then is part of opening the window.
        if (!m_firstInput)
            m_firstInput = new FirstInputWatcher(this, [this] { settle(); });
    } else if (event->type() == QEvent::Resize) {
        apply();
    }
    return QObject::eventFilter(watched, event);
}
