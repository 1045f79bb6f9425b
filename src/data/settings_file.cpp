/*
 * Reads and writes the connection settings file, which holds a service login and password, a
 * server name and a database name. Each value has a fixed slot plus a one-byte length, and is
 * stored shifted one code lower in the ANSI code page. slotText and slotBytes convert between the
 * stored and the shown form, and putSlot places the bytes. locate picks the first folder that has
 * the file. read decodes it after checking that it is a regular file of at least kSize bytes.
 * write encodes all four values first and then replaces the file whole.
 */
#include "data/settings_file.h"

#include "data/database_error.h"
#include "data/md5.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Login sits at 0 and password at 20, with their lengths at 40 and 41; server sits at 42 and
// database at 62, with their lengths at 82 and 83.
constexpr int kLoginOffset = 0;
constexpr int kPasswordOffset = 20;
constexpr int kLoginCountOffset = 40;
constexpr int kPasswordCountOffset = 41;
constexpr int kServerOffset = 42;
constexpr int kDatabaseOffset = 62;
constexpr int kServerCountOffset = 82;
constexpr int kDatabaseCountOffset = 83;

// The file as messages name it: its absolute path.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString slotText(const QByteArray& bytes, int offset, int countOffset)
{
    // The length byte is clamped to the slot size, so a damaged length such as 255 never reads on
    // into the next slot.
    const int count = qMin(int(quint8(bytes[countOffset])), SettingsFile::kSlotSize);
    return ShiftCharsUp(fromAnsi(bytes.mid(offset, count)));
}

// The stored form of a value: shifted one code lower, in the ANSI code page, at most one slot.
QByteArray slotBytes(const QString& value, const QString& what, const QString& path)
{
    const QString stored = ShiftCharsDown(value);
    const QByteArray bytes = toAnsi(stored);
    // If converting the bytes back does not give the same text, a character was lost in the code
    // page, so the value would not read back as written.
    if (fromAnsi(bytes) != stored)
        throw DatabaseError(QStringLiteral("Cannot write the connection settings file %1: the %2 holds a character "
                                           "that the code page %3 cannot store.")
                                .arg(shown(path), what, ansiCodePageName()));
    // The limit applies to the converted bytes, not to the number of characters.
    if (bytes.size() > SettingsFile::kSlotSize)
        throw DatabaseError(QStringLiteral("Cannot write the connection settings file %1: the %2 is longer than %3 "
                                           "bytes.")
                                .arg(shown(path), what)
                                .arg(SettingsFile::kSlotSize));
    return bytes;
}

void putSlot(QByteArray& file, const QByteArray& bytes, int offset, int countOffset)
{
    // Replacing as many bytes as are inserted keeps the buffer at kSize. The rest of the slot
    // keeps the zeros it was created with.
    file.replace(offset, int(bytes.size()), bytes);
    // This length is all that slotText has to know where the text ends, since the slot is not
    // terminated.
    file[countOffset] = char(bytes.size());
}

} // namespace

QString SettingsFile::pathIn(const QString& folder)
{
    return folder + QStringLiteral("/Data/ZEL");
}

QString SettingsFile::locate(const QStringList& folders)
{
    QStringList places;
    for (const QString& folder : folders) {
        const QString path = pathIn(folder);
        // A folder or an unreadable file in its place is still "the file": reading it says what
        // is wrong with it, rather than passing on to the next place.
        if (QFileInfo::exists(path))
            return path;
        places << shown(path);
    }
    // A single folder gives a message naming that file; several folders give a message listing
    // every path tried.
    if (places.size() == 1)
        throw DatabaseError(QStringLiteral("The connection settings file %1 does not exist.").arg(places.first()));
    throw DatabaseError(QStringLiteral("The connection settings file was not found. Looked in: %1.")
                            .arg(places.join(QStringLiteral(", "))));
}

SettingsFile SettingsFile::read(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(QStringLiteral("The connection settings file %1 does not exist.").arg(shown(path)));
    if (info.isDir())
        throw DatabaseError(
            QStringLiteral("The connection settings file %1 is a folder, not a file.").arg(shown(path)));
    // Opened without waiting and checked to be a regular file: a pipe or a device in its place
    // would hold the program at start-up for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw DatabaseError(QStringLiteral("Cannot read the connection settings file %1: %2.")
                                .arg(shown(path), QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    // fstat checks the descriptor that was actually opened, not the path again, so what is checked
    // is what gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw DatabaseError(QStringLiteral("The connection settings file %1 is not a regular file.").arg(shown(path)));
    }
    QFile file;
    // With AutoCloseHandle, the QFile closes the descriptor when it goes out of scope.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw DatabaseError(
            QStringLiteral("Cannot read the connection settings file %1: %2.").arg(shown(path), file.errorString()));
    }
    // Bytes beyond kSize are ignored; a shorter file cannot hold every slot and length byte, so it
    // counts as damaged.
    const QByteArray bytes = file.read(kSize);
    if (bytes.size() < kSize)
        throw DatabaseError(QStringLiteral("The connection settings file %1 is damaged: it holds %2 bytes, %3 are "
                                           "needed.")
                                .arg(shown(path))
                                .arg(bytes.size())
                                .arg(kSize));
    SettingsFile settings;
    settings.serviceLogin = slotText(bytes, kLoginOffset, kLoginCountOffset);
    settings.servicePassword = slotText(bytes, kPasswordOffset, kPasswordCountOffset);
    settings.server = slotText(bytes, kServerOffset, kServerCountOffset);
    settings.database = slotText(bytes, kDatabaseOffset, kDatabaseCountOffset);
    return settings;
}

void SettingsFile::write(const QString& path) const
{
    QByteArray bytes(kSize, '\0');
    // All four values are converted and checked before the file is opened, so a value that cannot
    // be stored throws without touching the existing file.
    putSlot(bytes, slotBytes(serviceLogin, QStringLiteral("service login"), path), kLoginOffset, kLoginCountOffset);
    putSlot(bytes, slotBytes(servicePassword, QStringLiteral("service password"), path), kPasswordOffset,
            kPasswordCountOffset);
    putSlot(bytes, slotBytes(server, QStringLiteral("server name"), path), kServerOffset, kServerCountOffset);
    putSlot(bytes, slotBytes(database, QStringLiteral("database name"), path), kDatabaseOffset, kDatabaseCountOffset);

    // QSaveFile writes to a temporary file and replaces the target only on commit. A throw before
    // that leaves the old file as it was.
    QSaveFile file(path);
    const auto failed = [&] {
        // errorString is read when the error is built, so it describes the step that just failed.
        return DatabaseError(
            QStringLiteral("Cannot write the connection settings file %1: %2.").arg(shown(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    // The file holds the service password: only its owner may read it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failed();
    if (file.write(bytes) != bytes.size())
        throw failed();
    if (!file.commit())
        throw failed();
}
