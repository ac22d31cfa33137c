// The folder-wide stop on Windows: the write check asks the system (the
// volume's read-only flag, the folder's security for this user), so that a
// folder whose renames are all refused gets one box and ends the run.
#include <windows.h>

#include <aclapi.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "frontend/WindowRunView.h"
#include "platform/FileSystem.h"
#include "platform/windows/WindowsInternals.h"
#include "support/TempFolder.h"

namespace {

using namespace quillow;
using quillow::test::FsPath;
using quillow::test::TempFolder;

// Nobody may add a name to `folder` (everything else is allowed): what the
// security of a folder on a share or a locked-down disk says.
void DenyAddingNames(const std::string& folder) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                           &everyone));
    EXPLICIT_ACCESSW entries[2] = {};
    entries[0].grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    entries[0].grfAccessMode = DENY_ACCESS;
    entries[0].grfInheritance = NO_INHERITANCE;
    entries[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entries[0].Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entries[0].Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    entries[1] = entries[0];
    entries[1].grfAccessPermissions = GENERIC_ALL;
    entries[1].grfAccessMode = SET_ACCESS;
    PACL acl = nullptr;
    ASSERT_EQ(::SetEntriesInAclW(2, entries, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    std::wstring path = FsPath(folder).native();
    EXPECT_EQ(::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(acl);
    ::FreeSid(everyone);
}

class Boxes : public frontend::WindowRunView {
public:
    std::vector<std::string> texts;
    void SetStatusText(const std::string&) override {}
    void SetProgress(int) override {}
    void SetStatusVisible(bool) override {}
    void ShowError(const std::string& text, const std::string&) override { texts.push_back(text); }
    int AskTagVersion(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const TagRoles&) override {
        return 2;
    }
};

// Every rename refused as Windows refuses it in a folder the user may not
// write (Wine itself keeps a folder's security but does not enforce it).
int RefuseEveryMove(const wchar_t*, const wchar_t*, unsigned long) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

}  // namespace

TEST(FolderWideStopWindows, WriteCheckAsksTheFoldersSecurity) {
    TempFolder plain;
    TempFolder locked;
    DenyAddingNames(locked.path());
    EXPECT_TRUE(platform::FolderWritable(plain.path()));
    EXPECT_TRUE(platform::FolderWritable(plain.path() + "\\"));
    EXPECT_FALSE(platform::FolderWritable(locked.path()));
    EXPECT_FALSE(platform::FolderWritable(locked.path() + "\\"));
    // What cannot be asked is left to the rename's own answer.
    EXPECT_TRUE(platform::FolderWritable(plain / "missing"));
    // Nothing was written to find out.
    EXPECT_TRUE(plain.Names().empty());
    EXPECT_TRUE(locked.Names().empty());
}

TEST(FolderWideStopWindows, FolderThatRefusesEveryRenameGetsOneBoxAndEndsTheRun) {
    auto* const real = platform::detail::moveFileCall;
    platform::detail::moveFileCall = RefuseEveryMove;
    const struct {
        const char* label;
        bool locked;
        std::size_t boxes;
        const char* cause;
    } cases[] = {
        {"folder the user may not write", true, 1,
         "Причина: нет прав на запись в папку, переименование остановлено."},
        // The folder may be written: each file refuses on its own, and the run goes on.
        {"files that refuse alone", false, 3, "Причина: нет прав на переименование."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        for (const char* name : {"а.mp3", "б.mp3", "в.mp3"}) folder.Write(name, name);
        if (c.locked) DenyAddingNames(folder.path());
        Boxes view;
        DiskFolderAccess disk;
        Engine engine(view, disk);
        view.BeginRun(folder.path());
        engine.RunBatch(folder.path(), "mp3", RunMode::Transliterate);
        ASSERT_EQ(view.texts.size(), c.boxes);
        EXPECT_NE(view.texts.back().find(c.cause), std::string::npos) << view.texts.back();
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"а.mp3", "б.mp3", "в.mp3"}));
    }
    platform::detail::moveFileCall = real;
}
