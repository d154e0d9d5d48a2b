// TablePageWiring.h — the table page of a wizard as the session's view configuration wires it
// (both control sets and both controllers; a table change reaches the field map), and the
// destination logged on to a new DBF folder, for the tests of that page and its dialogs.
#pragma once
#include <string>

#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDestTableView.h"
#include "USqlExecutor.h"
#include "UTableDestController.h"
#include "UTableDestOptions.h"
#include "UTableFieldMapController.h"
#include "UWizardDlg.h"
#include "UiTestSupport.h"

// The destination logged on to a new folder of `format`, after `createSql` ran there (when
// given); the folder.
inline std::string LogonToNewFolder(const char* format, const std::string& createSql = "") {
    const std::string folder = MakeDbfFolder(TestRunFolder());
    TDBLogon& logon = DestDBFactory()->GetDBLogon();
    logon.Logoff();
    EXPECT_TRUE(logon.LogonByCmd(TStringList{"dbf_database=" + folder, std::string("dbf_format=") + format}));
    if (!createSql.empty()) {
        EXPECT_TRUE(DestDBFactory()->GetSqlExecutor().Execute(createSql));
    }
    return folder;
}

struct TTablePageWiring {
    TTableDestUIPackage destPackage;
    TFieldMapUIPackage fieldPackage;
    TTableDestController dest;
    TTableFieldMapController fields;

    // Binds the controls of `page`, loads the options and shows the page.
    void Wire(TWizardDlg& page, TSourceOptions& source, TTableDestOptions& target) {
        destPackage.Bind(&page);
        fieldPackage.Bind(&page);
        dest.SetModel(&target);
        dest.SetSourceOptions(&source);
        fields.SetSourceOptions(&source);
        fields.SetDestOptions(&target);
        dest.OnChange = [this](IControl*) { fields.DestChanged(); };
        dest.Init(&destPackage);
        fields.Init(&fieldPackage);
        dest.LoadSessionOptions();
        fields.LoadSessionOptions();
        page.Show();
    }
};
