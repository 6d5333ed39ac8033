// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/CRegistryProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <limits>

namespace {

// A stored number counts when it fits in 32 bits, signed or not (negative coordinates are
// written as themselves, large flags may come back as their unsigned value).
bool FitsIn32Bits(qlonglong value)
{
    // Both ends belong to the range: -2147483648 and 4294967295 pass, while 4294967296 is refused
    // and ReadInt then returns its default.
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= static_cast<qlonglong>(std::numeric_limits<uint32_t>::max());
}

bool IsValidUtf8(const std::string& bytes)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    // Decoding replaces malformed bytes with U+FFFD, so a lone 0xFF comes back as EF BF BD and the
    // comparison fails.
    return QString::fromUtf8(raw).toUtf8() == raw;
}

}  // namespace

CRegistryProfile::CRegistryProfile() = default;
CRegistryProfile::~CRegistryProfile() = default;

// A copy names the same file and opens its own store when first used.
CRegistryProfile::CRegistryProfile(const CRegistryProfile& other)
    : m_appName(other.m_appName), m_companyKey(other.m_companyKey), m_profileName(other.m_profileName)
{
}

CRegistryProfile& CRegistryProfile::operator=(const CRegistryProfile& other)
{
    if (this == &other) return *this;
    // The open store belongs to the old names' file, so it is let go here; Store opens the one for
    // the new names at the next call.
    m_store.reset();
    m_storePath.clear();
    m_appName = other.m_appName;
    m_companyKey = other.m_companyKey;
    m_profileName = other.m_profileName;
    return *this;
}

void CRegistryProfile::SetAppName(const QString& name)
{
    // The file does not move yet: its path is built from m_profileName, which takes this name when
    // SetCompanyKey runs.
    m_appName = name;
}

void CRegistryProfile::SetCompanyKey(const QString& key)
{
    m_companyKey = key;
    m_profileName = m_appName;
}

QString CRegistryProfile::ConfigRoot()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString CRegistryProfile::KeyFolder() const
{
    const QString group = m_companyKey.isEmpty() ? m_profileName : m_companyKey;
    return ConfigRoot() + '/' + group;
}

QString CRegistryProfile::FilePath() const
{
    return KeyFolder() + '/' + m_profileName + QStringLiteral(".ini");
}

QSettings* CRegistryProfile::OpenAppKey() const
{
    return Store();
}

QSettings* CRegistryProfile::Store() const
{
    // Without a profile name there is no file to open; reads then give their defaults and writes
    // return false.
    if (m_profileName.isEmpty()) return nullptr;
    const QString path = FilePath();
    // The path is worked out at each call and compared with the one the store was opened on, so a
    // changed XDG_CONFIG_HOME or name leads to the new file. A pointer handed out earlier dies
    // with the replaced store.
    if (m_store && m_storePath == path) return m_store.get();
    m_store.reset();
    m_storePath.clear();
    const QString folder = KeyFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return nullptr;
    m_store = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_storePath = path;
    return m_store.get();
}

QString CRegistryProfile::Key(const QString& section, const QString& entry)
{
    return section + '/' + entry;
}

bool CRegistryProfile::Flush() const
{
    // Needs an open store: WriteInt and WriteString get here only after Store returned one.
    m_store->sync();
    if (m_store->status() == QSettings::NoError) return true;
    // QSettings keeps reporting the first error it met, so a store kept after a failure would make
    // later writes report failure too, even once the disk accepts them.
    m_store.reset();
    m_storePath.clear();
    return false;
}

int32_t CRegistryProfile::ReadInt(const QString& section, const QString& entry,
                                  int32_t defaultValue) const
{
    QSettings* store = Store();
    if (!store) return defaultValue;
    const QVariant value = store->value(Key(section, entry));
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!value.isValid() || !ok || !FitsIn32Bits(number)) return defaultValue;
    // Going through uint32_t keeps the low 32 bits, so both forms of a flag word give the same
    // number: 4294967295 becomes -1, and a stored -1 stays -1.
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

bool CRegistryProfile::WriteInt(const QString& section, const QString& entry, int32_t value) const
{
    QSettings* store = Store();
    if (!store) return false;
    // The store stands at its top level here, so the key carries its section; a batch caller opens
    // the group first and passes the bare entry.
    PutInt(*store, Key(section, entry), value);
    return Flush();
}

std::string CRegistryProfile::ReadString(const QString& section, const QString& entry,
                                         const std::string& defaultValue) const
{
    QSettings* store = Store();
    if (!store) return defaultValue;
    const QVariant value = store->value(Key(section, entry));
    if (!value.isValid()) return defaultValue;
    // PutString stores malformed UTF-8 as a byte array, which has to be read back as one: passing
    // it through QString would replace the bad bytes.
    std::string text = value.typeId() == QMetaType::QByteArray ? value.toByteArray().toStdString()
                                                               : value.toString().toStdString();
    // A stored NUL ends the string, as the text it stands for would.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

bool CRegistryProfile::WriteString(const QString& section, const QString& entry,
                                   const std::string& value) const
{
    QSettings* store = Store();
    if (!store) return false;
    PutString(*store, Key(section, entry), value);
    return Flush();
}

void CRegistryProfile::PutInt(QSettings& key, const QString& entry, int32_t value)
{
    key.setValue(entry, value);
}

void CRegistryProfile::PutString(QSettings& key, const QString& entry, const std::string& value)
{
    if (IsValidUtf8(value))
        key.setValue(entry, QString::fromStdString(value));
    else
        key.setValue(entry, QByteArray::fromStdString(value));
}
