// SPDX-License-Identifier: GPL-3.0-or-later

// The settings store: values that round-trip, defaults for what is missing or unreadable, one
// store for every call, and failures that stay failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <cstdlib>

#include "shell/CRegistryProfile.h"
#include "tests/support/TempTree.h"

namespace {

class RegistryProfileTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        profile.SetAppName("Kestova");
        profile.SetCompanyKey("");
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    TempTree config;
    CRegistryProfile profile;
};

}  // namespace

TEST_F(RegistryProfileTest, TheProgramsKeyIsAFileInTheConfigurationFolder)
{
    EXPECT_EQ(profile.ProfileName(), "Kestova");
    EXPECT_EQ(profile.FilePath().toStdString(), config / "Kestova/Kestova.ini");
    CRegistryProfile company;
    company.SetAppName("Tool");
    company.SetCompanyKey("Maker");
    EXPECT_EQ(company.FilePath().toStdString(), config / "Maker/Tool.ini");
}

TEST_F(RegistryProfileTest, NumbersRoundTrip)
{
    for (const int32_t value : {0, 1, -1, -32000, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.WriteInt("Window Position", "Left", value));
        EXPECT_EQ(profile.ReadInt("Window Position", "Left", 77), value);
    }
}

TEST_F(RegistryProfileTest, StringsRoundTripAsBytes)
{
    const std::string cases[] = {"/home/user/Data",
                                 "/",
                                 "/tmp/caf\xc3\xa9",
                                 "/tmp/latin1-\xe9",
                                 "with spaces and = and ; and \"quotes\"",
                                 "C:\\Data"};
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.WriteString("Last Folders Added", "1", value));
        EXPECT_EQ(profile.ReadString("Last Folders Added", "1", "default"), value);
    }
}

TEST_F(RegistryProfileTest, MissingAndUnreadableValuesGiveTheDefault)
{
    EXPECT_EQ(profile.ReadInt("Startup Options", "AutoStart", 5), 5);
    EXPECT_EQ(profile.ReadString("Last Folders Added", "3", "none"), "none");
    // Values another program (or a hand) put there that are not 32-bit numbers.
    QSettings file(profile.FilePath(), QSettings::IniFormat);
    file.setValue("Startup Options/AutoStart", "yes");
    file.setValue("Startup Options/New User Tips", "99999999999");
    file.sync();
    EXPECT_EQ(profile.ReadInt("Startup Options", "AutoStart", 5), 5);
    EXPECT_EQ(profile.ReadInt("Startup Options", "New User Tips", 1), 1);
}

TEST_F(RegistryProfileTest, SectionsKeepTheirOwnValues)
{
    ASSERT_TRUE(profile.WriteInt("Window Position", "flags", 2));
    ASSERT_TRUE(profile.WriteInt("Startup Options", "flags", 3));
    EXPECT_EQ(profile.ReadInt("Window Position", "flags", 0), 2);
    EXPECT_EQ(profile.ReadInt("Startup Options", "flags", 0), 3);
}

TEST_F(RegistryProfileTest, OneStoreServesEveryCall)
{
    QSettings* store = profile.OpenAppKey();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(profile.WriteInt("Startup Options", "AutoStart", 1));
    EXPECT_EQ(profile.ReadString("Last Folders Added", "1", "none"), "none");
    EXPECT_EQ(profile.OpenAppKey(), store) << "opened and parsed once, not once per value";
    // Another configuration folder: the next call opens that file instead.
    TempTree elsewhere;
    setenv("XDG_CONFIG_HOME", elsewhere.Path().c_str(), 1);
    EXPECT_EQ(profile.ReadInt("Startup Options", "AutoStart", 9), 9);
    EXPECT_EQ(profile.FilePath().toStdString(), elsewhere / "Kestova/Kestova.ini");
}

TEST_F(RegistryProfileTest, EveryCallSeesTheFileAsItIsNow)
{
    ASSERT_TRUE(profile.WriteInt("Startup Options", "AutoStart", 1));
    // Another writer changes the file between two calls.
    CRegistryProfile other;
    other.SetAppName("Kestova");
    other.SetCompanyKey("");
    ASSERT_TRUE(other.WriteInt("Startup Options", "AutoStart", 0));
    EXPECT_EQ(profile.ReadInt("Startup Options", "AutoStart", 7), 0);
    // And the write is on disk when the call returns.
    QFile file(profile.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("AutoStart=0"));
}

TEST_F(RegistryProfileTest, AStoreThatCannotBeMadeFailsWritesAndReadsDefaults)
{
    // The configuration folder is a file: no folder can be made below it.
    config.DenseFile("not-a-folder", 1);
    setenv("XDG_CONFIG_HOME", (config / "not-a-folder").c_str(), 1);
    EXPECT_EQ(profile.OpenAppKey(), nullptr);
    EXPECT_FALSE(profile.WriteInt("Startup Options", "AutoStart", 1));
    EXPECT_FALSE(profile.WriteString("Last Folders Added", "1", "/data"));
    EXPECT_EQ(profile.ReadInt("Startup Options", "AutoStart", 4), 4);
    EXPECT_EQ(profile.ReadString("Last Folders Added", "1", "d"), "d");
}

TEST_F(RegistryProfileTest, AFileThatCannotBeReplacedFailsTheWrite)
{
    // The settings file's name is taken by a folder, so the new file cannot be put in place.
    config.Folder("Kestova/Kestova.ini");
    EXPECT_FALSE(profile.WriteInt("Startup Options", "AutoStart", 1));
    EXPECT_EQ(profile.ReadInt("Startup Options", "AutoStart", 4), 4);
}

TEST_F(RegistryProfileTest, ARelativeConfigurationHomeIsIgnored)
{
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_TRUE(CRegistryProfile::ConfigRoot().endsWith("/.config"));
}
