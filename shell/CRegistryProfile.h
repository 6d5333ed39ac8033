// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's settings store: named sections of 32-bit numbers and strings that survive from
// one run to the next, in an INI file under the user's configuration folder:
//   $XDG_CONFIG_HOME/Kestova/Kestova.ini   (~/.config when XDG_CONFIG_HOME is unset)
// or, with a company key, $XDG_CONFIG_HOME/COMPANY/PROFILE.ini.
//
// One QSettings (INI format) holds the file: it is opened and parsed at the first call and kept,
// so reading the settings at start-up parses the file once, not once per value. QSettings objects
// on the same file in this process share what they hold, so another store (or a test) writing
// the same file is seen at once. A write is flushed before the call returns and reports whether
// it reached the disk; a folder or file that cannot be written makes every write fail and every
// read return its default, never more (a store whose flush failed is opened afresh at the next
// call). If the file's place changes (the configuration folder or the names), the next call
// opens the new file. The frame's save on closing is the one batch: it puts all its values and
// flushes once. Threading: user-interface thread.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QSettings;

class CRegistryProfile {
  public:
    void SetAppName(const QString& name);
    // Call after SetAppName: the profile's name becomes the application's.
    void SetCompanyKey(const QString& key);

    CRegistryProfile();
    ~CRegistryProfile();
    CRegistryProfile(const CRegistryProfile& other);
    CRegistryProfile& operator=(const CRegistryProfile& other);

    // The program's store (owned by this object, at its top level), or none when its folder
    // cannot be made.
    QSettings* OpenAppKey() const;

    int32_t ReadInt(const QString& section, const QString& entry, int32_t defaultValue) const;
    bool WriteInt(const QString& section, const QString& entry, int32_t value) const;
    // Strings are bytes (paths among them); what is not valid UTF-8 is kept as raw bytes.
    std::string ReadString(const QString& section, const QString& entry,
                           const std::string& defaultValue) const;
    bool WriteString(const QString& section, const QString& entry, const std::string& value) const;
    // What WriteInt and WriteString store, into a store already open at its section; the caller
    // syncs once after a batch.
    static void PutInt(QSettings& key, const QString& entry, int32_t value);
    static void PutString(QSettings& key, const QString& entry, const std::string& value);

    // The user's configuration folder as the XDG base directories define it.
    static QString ConfigRoot();
    // The settings file this store reads and writes.
    QString FilePath() const;

    const QString& AppName() const { return m_appName; }
    const QString& CompanyKey() const { return m_companyKey; }
    const QString& ProfileName() const { return m_profileName; }

  private:
    QString KeyFolder() const;
    // The store when it can be used; `entry` becomes "section/entry".
    QSettings* Store() const;
    static QString Key(const QString& section, const QString& entry);
    // A write's flush: false (and the store let go) when it did not reach the disk.
    bool Flush() const;

    mutable std::unique_ptr<QSettings> m_store;
    mutable QString m_storePath;
    QString m_appName;
    QString m_companyKey;
    QString m_profileName;
};
