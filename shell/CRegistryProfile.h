#pragma once
// The program's settings store: named sections of 32-bit numbers and strings that survive from
// one run to the next, in an INI file under the user's configuration folder:
//   $XDG_CONFIG_HOME/Kestova/Kestova.ini   (~/.config when XDG_CONFIG_HOME is unset)
// or, with a company key, $XDG_CONFIG_HOME/COMPANY/PROFILE.ini.
//
// Every call opens the file, reads or writes one value and closes it again: nothing is kept
// between calls, so two programs (or a test and the program) always see each other's writes.
// A write is flushed before the call returns and reports whether it reached the disk; a folder
// or file that cannot be written makes every write fail and every read return its default,
// never more. The frame's save on closing is the one batch: it opens the file once, puts all its
// values and flushes once. Threading: user-interface thread.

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

    // The program's store, or none when its folder cannot be made.
    std::unique_ptr<QSettings> OpenAppKey() const;
    // The store opened at one section, or none.
    std::unique_ptr<QSettings> OpenSectionKey(const QString& section) const;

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

    QString m_appName;
    QString m_companyKey;
    QString m_profileName;
};
