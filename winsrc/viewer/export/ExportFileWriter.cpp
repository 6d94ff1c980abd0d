/*
 * Writes an export's rows as a text file through a character buffer that goes to the target in
 * pieces once it holds BufferChars characters, encoded as UTF-8 or UTF-16LE. Unless a device was
 * set with setDevice, open creates a temporary file for the target name, and finish commits it
 * only if nothing failed; a failure, or destruction before finish, discards it. checkTarget runs
 * before open: it refuses an empty name or a directory and asks before replacing a non-empty file.
 * The first failure is kept in m_failure and reported again by every later call; the text itself
 * comes from writeHead, writeRecord and writeTail.
 */
#include "ExportFileWriter.h"

#include "ExportPrompt.h"
#include "ExportTemporaryFile.h"
#include "MainModul.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

constexpr int MsgNoFileName = 234;
constexpr int MsgFileExists = 233;
constexpr int MsgOverwrite = 239;
constexpr int MsgCannotCreate = 241;
constexpr int MsgReplacedChars = 295;

// The text of a C errno value, in the local 8-bit encoding that strerror gives.
QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

ExportFileWriter::ExportFileWriter(ExportJob job, QString fileName, int fileOption, Encoding encoding)
    : ExportWriter(std::move(job)), m_fileName(std::move(fileName)), m_fileOption(fileOption), m_encoding(encoding)
{}

ExportFileWriter::~ExportFileWriter()
{
    // Never finished: whatever was written goes with the temporary file.
    discard();
}

// A device set here is written instead of a temporary file; this writer neither creates nor
// commits it.
void ExportFileWriter::setDevice(QIODevice* device)
{
    m_device = device;
}

ExportCheck ExportFileWriter::checkTarget()
{
    if (m_fileName.isEmpty())
        return ExportCheck::Refused(GetMessageTextByNr(MsgNoFileName), m_fileOption);
    const QFileInfo info(m_fileName);
    if (info.isDir())
        return ExportCheck::Refused(ExportFailure{MsgCannotCreate, systemText(EISDIR), EISDIR}.text(), m_fileOption);
    // The writer's options are checked before the overwrite question, so the user is not asked
    // about a file that would then not be written.
    if (const ExportCheck options = checkOptions(); !options.passed())
        return options;
    // A file that cannot be looked at counts as not there; an empty one is replaced silently.
    if (info.exists() && info.size() >= 1) {
        const QString question =
            GetMessageTextByNr(MsgFileExists) + u' ' + m_fileName + u"\r\n"_s + GetMessageTextByNr(MsgOverwrite);
        // Cancel gives a declined check, not an error.
        if (!prompt().ask(question, ExportPrompt::Choice::OkCancel))
            return ExportCheck::Declined();
    }
    return {};
}

bool ExportFileWriter::open(ExportFailure& failure)
{
    // Clears whatever a previous open left behind, so open may be called again.
    discard();
    m_failed = false;
    m_replaced = 0;
    if (!m_device) {
        m_temporary = std::make_unique<ExportTemporaryFile>(m_fileName);
        int error = 0;
        if (!m_temporary->create(error)) {
            failure = ExportFailure::Creating(MsgCannotCreate, m_fileName, error);
            m_temporary.reset();
            return false;
        }
        // Unbuffered: the pieces gathered here go to the system at once, so a failing write
        // is seen at that write.
        m_file = std::make_unique<QFile>();
        // The QFile writes through the temporary file's handle without taking it over;
        // DontCloseHandle leaves the handle to the temporary file.
        if (!m_file->open(m_temporary->handle(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                          QFileDevice::DontCloseHandle)) {
            failure = {MsgCannotCreate, m_file->errorString(), int(m_file->error())};
            discard();
            return false;
        }
    }
    // A UTF-16LE file starts with the byte-order mark as its first character; UTF-8 gets none.
    if (m_encoding == Encoding::Utf16LE)
        m_buffer.append(char16_t(0xFEFF));
    writeHead();
    // The head goes out now only if it filled the buffer; otherwise it goes with the first rows.
    if (m_buffer.size() >= BufferChars)
        flush();
    // writeHead may have failed through a flush, so its failure is reported here.
    if (m_failed) {
        failure = m_failure;
        discard();
        return false;
    }
    return true;
}

ExportWriter::Step ExportFileWriter::writeRow(const QStringList& values, qint64 row, ExportFailure& failure)
{
    // After a failure nothing more is written, and each call reports the first failure again.
    if (!m_failed) {
        writeRecord(values, row);
        if (m_buffer.size() >= BufferChars)
            flush();
    }
    if (m_failed) {
        failure = m_failure;
        return Step::Fail;
    }
    return Step::Continue;
}

bool ExportFileWriter::finish(ExportFailure& failure)
{
    if (!m_failed) {
        writeTail();
        // The tail and whatever remains in the buffer go out even when they are below BufferChars.
        flush();
    }
    if (!m_failed && m_temporary) {
        m_file.reset();
        int error = 0;
        // A failed commit becomes the writer's failure, described by the system's text for its
        // error number.
        if (!m_temporary->commit(error))
            fail(error);
        m_temporary.reset();
    }
    if (m_failed) {
        failure = m_failure;
        discard();
        return false;
    }
    return true;
}

void ExportFileWriter::discard()
{
    m_buffer.clear();
    m_file.reset();
    m_temporary.reset();
}

QStringList ExportFileWriter::endNotes() const
{
    // Gives no note while no character was replaced; open resets the count.
    if (m_replaced == 0)
        return {};
    return {FormatMessage(MsgReplacedChars, QString(), QString::number(m_replaced))};
}

// The array holds BufferChars plus 4096 spare characters, so a row that takes the buffer past
// BufferChars fits without growing as long as it stays within the spare.
ExportFileWriter::Buffer::Buffer()
    : m_data(std::make_unique_for_overwrite<char16_t[]>(BufferChars + 4096)), m_pos(m_data.get()),
      m_end(m_data.get() + BufferChars + 4096)
{}

// Example: with a capacity of 100, 90 used and 150 more needed, the new capacity is max(200, 240)
// = 240, and the 90 characters are copied over.
void ExportFileWriter::Buffer::grow(qsizetype more)
{
    // A row longer than the buffer: it grows to hold it, as a string would.
    const qsizetype used = size();
    const qsizetype capacity = std::max<qsizetype>(2 * (m_end - m_data.get()), used + more);
    auto data = std::make_unique_for_overwrite<char16_t[]>(size_t(capacity));
    std::copy_n(m_data.get(), used, data.get());
    m_data = std::move(data);
    m_pos = m_data.get() + used;
    m_end = m_data.get() + capacity;
}

void ExportFileWriter::appendIndent(int indent)
{
    static constexpr char16_t blanks[] = u"                                                                ";
    constexpr int most = int(std::size(blanks)) - 1;
    // Any width is appended in runs of at most `most` blanks, the string's length without its
    // terminating zero; zero or a negative indent appends nothing.
    while (indent > 0) {
        const int n = std::min(indent, most);
        m_buffer.append(QStringView(blanks, n));
        indent -= n;
    }
}

void ExportFileWriter::writeLine(QStringView text, int indent)
{
    appendIndent(indent);
    m_buffer.append(text);
    endLine();
}

bool ExportFileWriter::flush()
{
    // After a failure the buffer is not written, and false tells the caller.
    if (m_failed)
        return false;
    if (m_buffer.size() == 0)
        return true;
    QIODevice* device = m_device ? m_device : m_file.get();
    const char* data = nullptr;
    qint64 size = 0;
    // UTF-16LE on a little-endian machine already has the buffer's byte layout, so it is written
    // as it is.
    if (m_encoding == Encoding::Utf16LE && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        data = reinterpret_cast<const char*>(m_buffer.text().utf16());
        size = m_buffer.size() * qint64(sizeof(char16_t));
    } else {
        // Encoded into a buffer that is kept from piece to piece. A piece ends with a row, so
        // no surrogate pair is parted.
        QStringEncoder encoder(m_encoding == Encoding::Utf8 ? QStringEncoder::Utf8 : QStringEncoder::Utf16LE);
        // requiredSpace gives the worst case for this piece; appendToBuffer returns the end of
        // what it wrote.
        m_bytes.resize(encoder.requiredSpace(m_buffer.size()));
        char* end = encoder.appendToBuffer(m_bytes.data(), m_buffer.text());
        data = m_bytes.constData();
        size = end - m_bytes.constData();
    }
    // errno is cleared so that a value left over from an earlier call is not taken for this
    // write's error.
    errno = 0;
    const qint64 written = device ? device->write(data, size) : -1;
    const int error = errno;
    // The buffer is emptied even when the write fails, so the piece is not written a second time.
    m_buffer.clear();
    if (written != size) {
        // The system's own words for its error ("No space left on device"); a device of
        // another kind says what it can.
        if (error != 0)
            fail(error);
        else
            fail(device && qobject_cast<QFileDevice*>(device) ? int(static_cast<QFileDevice*>(device)->error()) : EIO,
                 device ? device->errorString() : QString());
        return false;
    }
    return true;
}

void ExportFileWriter::fail(int errorNumber, const QString& description)
{
    // Only the first failure is kept, so the error reported is the one that stopped the export.
    if (m_failed)
        return;
    m_failed = true;
    m_failure = {MsgCannotCreate, description.isEmpty() ? systemText(errorNumber) : description, errorNumber};
}
