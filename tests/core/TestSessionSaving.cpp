/*
 * Tests the save path a wizard takes before it closes. The form mapper forwards load, save and
 * validate calls to its page controllers. The save dialog completes and checks a typed file name.
 * The save-load agent asks whether to save, writes the session and can open the batch-file dialog.
 * A scripted UI stands in for dialogs and message boxes: it records the messages and questions it
 * shows and runs test callbacks when a dialog opens. Each test installs a CSV test factory for
 * session objects, and TearDown removes it.
 */
#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "CmdLineTestModels.h"
#include "ScriptedSessionUI.h"
#include "UConvertSessionSaveLoadAgent.h"
#include "USessionSaver.h"
#include "UTextFile.h"

namespace {

// A page controller that notes its calls in a shared journal.
class TJournalController : public IDataConvertController {
public:
    // Each call is recorded as a verb plus the name in the caller's journal. The journal is held
    // by reference, so it must outlive the controller.
    TJournalController(std::string name, std::vector<std::string>& journal, bool valid = true)
        : name_(std::move(name)), journal_(journal), valid_(valid) {}
    void LoadSessionOptions() override { journal_.push_back("load " + name_); }
    void SaveSessionOptions() override { journal_.push_back("save " + name_); }
    // Notes the check, then returns the fixed validity given at construction.
    bool Validate() override {
        journal_.push_back("check " + name_);
        return valid_;
    }
private:
    std::string name_;
    std::vector<std::string>& journal_;
    bool valid_;
};


}  // namespace

class SessionSaving : public ::testing::Test {
protected:
    // Installs the factory globally. TearDown resets it to null because the factory object is
    // destroyed with the fixture.
    void SetUp() override {
        factory = TConvertSessionObjectFactory::Create<TCsvFileSessionObjectFactory>();
        SetConvertSessionObjectFactory(factory.get());
    }
    void TearDown() override { SetConvertSessionObjectFactory(nullptr); }

    // A session with something chosen (not empty) or nothing at all.
    std::unique_ptr<TConvertSession> NewSession(bool chosen) {
        // When chosen is true, a small sheet is written and set as the source, and a destination
        // table named t is set. The dynamic_casts rely on the CSV test factory building
        // TFaultSourceOptions and TCsvFileDestOptions for ExcelToTable; any other type would throw
        // std::bad_cast.
        auto session = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("ExcelToTable"));
        if (chosen) {
            WriteTestFile(home.Dir().File("a.xls"), "ID,Name\r\na1,Ann\r\n");
            dynamic_cast<TFaultSourceOptions&>(session->SourceSetOptions().SourceOptions())
                .SetSourceFile(home.Dir().File("a.xls"));
            dynamic_cast<TCsvFileDestOptions&>(session->DestSetOptions().DestOptions()).DestTable = "t";
        }
        return session;
    }
    // The folder for session files under the test user's home; the save dialog completes bare
    // names into it.
    std::string Documents() const { return home.Dir().File("home/Documents/Quillmoor/"); }

    TTestUserHome home;
    TScriptedSessionUI ui;
    std::unique_ptr<TCsvFileSessionObjectFactory> factory;
};

TEST_F(SessionSaving, TheMapperAsksPagesInOrderAndStopsAtTheFirstInvalid) {
    std::vector<std::string> journal;
    TJournalController a("a", journal), b("b", journal, false), c("c", journal);
    TConvertSessionFormMapper mapper;
    mapper.AddController(&a);
    mapper.AddController(&b);
    mapper.AddController(&c);
    mapper.LoadSessionOptions();
    mapper.SaveSessionOptions();
    EXPECT_FALSE(mapper.Validate());
    // Load and save reach every page in the order the pages were added. Validation stops once b
    // returns false, so c is never checked.
    EXPECT_EQ(journal, (std::vector<std::string>{"load a", "load b", "load c", "save a", "save b", "save c",
                                                 "check a", "check b"}));
}

TEST_F(SessionSaving, TheSaveDialogCompletesAndChecksTheName) {
    const struct {
        const char* typed;
        bool ok;
        const char* final;    // "<docs>/" stands for the product's documents folder
        const char* message;
    } cases[] = {
        {"my session", true, "<docs>/my_session.xlf", ""},
        {"  ", false, "  ", "Please choose/enter Sessoin file."},
        {"<home>/s.v2.xln", true, "<home>/s.v2.xln", ""},
        {"<home>/load", true, "<home>/load.xlf", ""},
        {"<home>/no/such/folder/x.xlf", false, "<home>/no/such/folder/x.xlf", "Can not create Session file \""},
    };
    // A bare name gains the default extension and the documents folder, with the space turned into
    // an underscore. A name that already has an extension, even a different one, keeps it. A blank
    // name and a path into a missing folder are refused with one message and left unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto expand = [&](std::string s) {
            s = ReplaceAll(s, "<docs>/", Documents());
            return ReplaceAll(s, "<home>/", home.Dir().File(""));
        };
        ui.Messages.clear();
        TSessionSaveDlg dlg;
        dlg.DefaultExt = "xlf";
        dlg.FileNameEdit = expand(c.typed);
        EXPECT_EQ(dlg.ValidateFileName(), c.ok);
        EXPECT_EQ(dlg.FileNameEdit, expand(c.final));
        if (c.ok) {
            EXPECT_TRUE(ui.Messages.empty());
            // Accepting a name creates the file. This matches the missing-folder case failing with
            // a cannot-create message.
            EXPECT_TRUE(FileExists(dlg.FileNameEdit));
        } else {
            ASSERT_EQ(ui.Messages.size(), 1u);
            // rfind at position 0 is a starts-with test, because the cannot-create text goes on
            // with the file name.
            EXPECT_EQ(ui.Messages[0].rfind(c.message, 0), 0u) << ui.Messages[0];
        }
    }
    // ui.Messages still holds only the last case's message, the missing-folder one, whose tail
    // asks for another file.
    EXPECT_NE(ui.Messages[0].find(", please select another file."), std::string::npos);
}

TEST_F(SessionSaving, QuerySaveBeforeTheWizardCloses) {
    const struct {
        const char* what;
        bool chosen;
        bool answer;
        bool pageValid;
        bool saveClicked;
        bool mayClose;
        int questions;
        bool saved;
    } cases[] = {
        {"nothing chosen is never offered", false, true, true, true, true, 0, false},
        {"No closes without saving", true, false, true, true, true, 1, false},
        {"Yes with an invalid page stays open", true, true, false, true, false, 1, false},
        {"Yes saves", true, true, true, true, true, 1, true},
        {"Yes, then the save dialog cancelled", true, true, true, false, true, 1, false},
    };
    // With nothing chosen, no question is asked and the wizard may close. Otherwise one question
    // is asked. No closes without saving. Yes with an invalid page keeps the wizard open. Yes
    // followed by a cancelled save dialog still lets it close unsaved.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = NewSession(c.chosen);
        std::vector<std::string> journal;
        TJournalController page("page", journal, c.pageValid);
        TConvertSessionFormMapper mapper;
        mapper.AddController(&page);
        // Null arguments are enough here because these cases never press the batch button.
        TLogonBatchFileCreator creator(nullptr, nullptr);
        TSessionManager manager(&creator);
        TConvertSessionSaveLoadAgent agent(*session, mapper, &manager);
        ui.Questions.clear();
        ui.Answer = c.answer;
        const std::string target = home.Dir().File("q.xlf");
        // Removes the file left by the previous case, so the saved check reflects only this case.
        DeleteFile(target);
        // Runs when the agent opens the save dialog; returning without a click models the user
        // cancelling.
        ui.OnSaveDlg = [&](TSessionSaveDlg& d) {
            if (!c.saveClicked) return;
            d.FileNameEdit = target;
            d.SaveClick();
        };
        EXPECT_EQ(agent.QuerySave(), c.mayClose);
        EXPECT_EQ(int(ui.Questions.size()), c.questions);
        if (c.questions) {
            EXPECT_EQ(ui.Questions[0].rfind("Save changed session now?\r\n", 0), 0u);
        }
        // In every case, including the nothing-chosen one, the agent first copies the pages into
        // the models, so the journal starts with the save call.
        EXPECT_EQ(journal.front(), "save page");  // pages to models first
        // Counts as saved only if the session took the target as its file name and the file on
        // disk contains a ConvertType key.
        EXPECT_EQ(session->FileName() == target && FileExists(target) &&
                      ReadFileBytes(target).find("ConvertType") != std::string::npos,
                  c.saved);
    }
}

TEST_F(SessionSaving, AFailedSaveKeepsTheWizardOpenAndSaysWhy) {
    auto session = NewSession(true);
    TConvertSessionFormMapper mapper;
    TSessionManager manager(nullptr);
    TConvertSessionSaveLoadAgent agent(*session, mapper, &manager);
    // The name checks out, then the folder becomes unwritable: the session file is a folder.
    const std::string target = home.Dir().File("busy.xlf");
    // SaveClick accepts and creates the file. It is then replaced by a directory of the same name,
    // so the agent's real write fails afterwards.
    ui.OnSaveDlg = [&](TSessionSaveDlg& d) {
        d.FileNameEdit = target;
        d.SaveClick();
        DeleteFile(target);
        ForceDirectories(target);
    };
    // The failed write keeps the wizard open and shows one message. Calling Save directly fails
    // the same way and adds a second message.
    EXPECT_FALSE(agent.QuerySave());
    EXPECT_EQ(ui.Messages.size(), 1u);
    EXPECT_FALSE(agent.Save());
    EXPECT_EQ(ui.Messages.size(), 2u);
}

TEST_F(SessionSaving, SaveAndMakeBatchFileOpensTheBatchDialogWithDerivedNames) {
    auto session = NewSession(true);
    TConvertSessionFormMapper mapper;
    TLogonBatchFileCreator creator(nullptr, nullptr);
    TSessionManager manager(&creator);
    TConvertSessionSaveLoadAgent agent(*session, mapper, &manager);
    // The dialog the agent opens uses the xlf extension and a one-line description starting with
    // Save Session.
    ui.OnSaveDlg = [&](TSessionSaveDlg& d) {
        EXPECT_EQ(d.DefaultExt, "xlf");
        EXPECT_EQ(d.Description.rfind("Save Session (", 0), 0u);
        EXPECT_EQ(d.Description.find("\r\n"), std::string::npos);
        d.FileNameEdit = "night load";
        // BatchClick is pressed instead of SaveClick. The session is still written, because it is
        // loaded back below, and the batch dialog then opens with names derived from the completed
        // session name.
        d.BatchClick();
    };
    std::vector<std::string> names;
    ui.OnBatchDlg = [&](TLogonBatchFileCreateDlg& d) {
        names = {d.SessionFileEdit, d.LogFileEdit, d.BatchFileEdit};
        d.OKClick();
    };
    EXPECT_TRUE(agent.Save());
    const std::string base = Documents() + "night_load";
    // The completed name is the documents folder plus night_load. The log and batch names replace
    // .xlf with .log and .sh.
    EXPECT_EQ(names, (std::vector<std::string>{base + ".xlf", base + ".log", base + ".sh"}));
    EXPECT_TRUE(FileExists(base + ".sh"));
    EXPECT_EQ(ui.BatchDlgShown, 1);

    // The saved session loads back into the pages.
    std::vector<std::string> journal;
    TJournalController page("page", journal);
    // The mapper had no pages while saving. The page added now shows that Load copies the read
    // session into the pages exactly once.
    mapper.AddController(&page);
    auto fresh = NewSession(false);
    TConvertSessionSaveLoadAgent loader(*fresh, mapper, &manager);
    loader.Load(base + ".xlf");
    EXPECT_EQ(fresh->FileName(), base + ".xlf");
    EXPECT_EQ(journal, (std::vector<std::string>{"load page"}));
}
