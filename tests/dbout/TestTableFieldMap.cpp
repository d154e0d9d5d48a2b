// The field map of a table destination over in-memory controls: the grid filled from the
// source, the mapping proposed by name and by position, the checks of the page and the update
// key, and the mapping moved between the grid and the options.
#include <gtest/gtest.h>

#include "../core/FakeControls.h"
#include "DBOutTestSupport.h"
#include "UFileSourceOptions.h"
#include "USessionObjectFactory.h"
#include "UTableDestOptions.h"
#include "UTableFieldMapController.h"

namespace {

class TNullIfFactory : public TConvertSessionObjectFactory {
public:
    bool nullIf = true;
    bool SupportNullIf() override { return nullIf; }
    bool IsSessionFile(const std::string&) override { return false; }
    std::unique_ptr<TTaskSession> LoadSession(const std::string&) override { return nullptr; }

protected:
    void RegisterExtensions() override {}
    void RegisterSessionFileSettings() override {}
    void RegisterFormClasses() override {}
    void RegisterTypeClasses() override {}
    friend class TConvertSessionObjectFactory;
};

class TSheetOptions : public TFileSourceOptions {
public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void PrepareDataReader() override {}
};

class TableFieldMap : public ::testing::Test {
protected:
    void SetUp() override {
        factory_ = TConvertSessionObjectFactory::Create<TNullIfFactory>();
        SetConvertSessionObjectFactory(factory_.get());
        grid_ = form_.Add<FakeFieldMapGrid>("grdFields");
        form_.Add<FakeButton>("btnSelectAll");
        form_.Add<FakeButton>("btnSelectNone");
    }
    void TearDown() override { SetConvertSessionObjectFactory(nullptr); }
    // The page over the source columns and the table's fields (all text but "Born", a date).
    void Open(const TStringList& columns, const TStringList& fields) {
        source_.ColumnNames = columns;
        dest_.TableStruct().AllColumns = fields;
        for (const auto& f : fields.Items()) dest_.TableStruct().FieldTypes[f] = f == "Born" ? ftDateTime : ftString;
        package_ = std::make_unique<TFieldMapUIPackage>();
        package_->Bind(&form_);
        controller_.SetSourceOptions(&source_);
        controller_.SetDestOptions(&dest_);
        controller_.Init(package_.get());
        controller_.DestChanged();
    }
    TTableFieldMapView& View() { return static_cast<TTableFieldMapView&>(*controller_.View()); }
    std::string Mapped() {
        std::string text;
        for (int row = 0; row < View().RowCount(); ++row)
            text += (row ? "," : "") + View().SourceField(row) + ">" + View().GetDestField(row);
        return text;
    }

    std::unique_ptr<TNullIfFactory> factory_;
    FakeForm form_;
    FakeFieldMapGrid* grid_ = nullptr;
    std::unique_ptr<TFieldMapUIPackage> package_;
    TSheetOptions source_;
    TTableDestOptions dest_;
    TTableFieldMapController controller_;
};

TEST_F(TableFieldMap, ProposesByNameByCleanedNameThenByPosition) {
    struct Case {
        TStringList columns, fields;
        const char* mapped;
    } cases[] = {
        {{" Id ", "Unit.Price", "a/b:c"}, {"ID", "Unit_Price", "a_b_c"}, " Id >ID,Unit.Price>Unit_Price,a/b:c>a_b_c"},
        {{"x", "y", "z"}, {"A", "B", "C"}, "x>A,y>B,z>C"},
        {{"x", "y", "z"}, {"A", "B", "C", "D"}, "x>,y>,z>"},
    };
    for (const auto& c : cases) {
        Open(c.columns, c.fields);
        EXPECT_EQ(Mapped(), c.mapped);
        EXPECT_TRUE(View().Checked(0));
    }
}

TEST_F(TableFieldMap, ASourceWithFewerColumnsThanRowsIsNotMapped) {
    Open({"A", "B"}, {"A", "B"});
    source_.ColumnNames = {"A"};
    View().ClearRow(0);
    controller_.AutoMapIfReady();
    EXPECT_EQ(View().GetDestField(0), "");
}

TEST_F(TableFieldMap, PickingADateFieldDetectsItsFormat) {
    source_.SampleRows = {{"Ann", "2001-02-03"}, {"Bob", "1999-12-31"}};
    Open({"Name", "When"}, {"Name", "Born"});
    EXPECT_EQ(View().Format(1), "yyyy-mm-dd");  // mapped by position
    View().SetFormat(1, "");
    grid_->SelectRow(1);
    grid_->edited = 1;
    grid_->Fire("OnDestFieldChange");
    EXPECT_EQ(View().Format(1), "yyyy-mm-dd");
}

TEST_F(TableFieldMap, ValidationNamesTheFirstProblemAndSelectsItsRow) {
    Open({"a", "b", "c", "d", "e"}, {"ID", "B", "C", "D", "E"});
    for (int row = 0; row < 5; ++row) View().SetChecked(row, false);
    EXPECT_FALSE(controller_.Validate());
    EXPECT_EQ(form_.messages.back(), "please select table fields.");
    View().SetChecked(1, true);
    View().SetChecked(4, true);
    View().SetDestField(4, "");
    EXPECT_FALSE(controller_.Validate());
    EXPECT_EQ(form_.messages.back(), "please config field #5");
    View().SetDestField(1, "ID");
    View().SetDestField(4, "ID");
    EXPECT_FALSE(controller_.Validate());
    EXPECT_EQ(form_.messages.back(), "field #5 should not same as field #2 please change it.");
    EXPECT_EQ(View().SelectedRow(), 4);
}

TEST_F(TableFieldMap, TheUpdateKeyMustBeACheckedField) {
    Open({"ID", "Name"}, {"ID", "Name"});
    dest_.SetUpdateKey("");
    View().SetChecked(0, false);
    EXPECT_TRUE(controller_.Validate());
    dest_.SetUpdateKey("ID");
    EXPECT_FALSE(controller_.Validate());
    EXPECT_EQ(form_.messages.back(), "Please check Update Key: ID");
    View().SetChecked(0, true);
    EXPECT_TRUE(controller_.Validate());
}

TEST_F(TableFieldMap, SavingAndLoadingMoveTheCheckedRows) {
    Open({"a", "b", "c", "d"}, {"A", "B", "C", "D"});
    View().SetChecked(0, false);
    View().SetChecked(2, false);
    controller_.SaveSessionOptions();
    EXPECT_EQ(source_.SelectedIndexes.Join(","), "1,3");
    EXPECT_EQ(dest_.FieldNames.Join(","), "B,D");
    EXPECT_EQ(dest_.GetFieldNullIf(0), "NULL");

    controller_.DestChanged();
    controller_.LoadSessionOptions();
    EXPECT_EQ(Mapped(), "a>,b>B,c>,d>D");
    EXPECT_FALSE(View().Checked(0));
    EXPECT_TRUE(View().Checked(3));
}

// A row's stored field is looked up by its column's place in the selection, which a row
// outside the selection does not have.
TEST_F(TableFieldMap, AStoredFieldIsNeverLookedUpOutsideTheList) {
    Open({"a", "b"}, {"A", "B", "C"});
    dest_.ClearFields();
    for (const char* f : {"A", "B", "C"}) dest_.AddField({f, "", "", false});
    source_.SelectedIndexes.Clear();
    source_.SelectedNames = {"b"};
    EXPECT_NO_THROW(controller_.LoadSessionOptions());
    EXPECT_EQ(Mapped(), "a>,b>");
    EXPECT_TRUE(View().Checked(1));
}

TEST_F(TableFieldMap, AnUncheckedMapColumnsBoxHidesTheGridAndSavesOnlyTheFlag) {
    auto* box = form_.Add<FakeCheckBox>("cbMapColumns");
    Open({"a"}, {"A"});
    EXPECT_FALSE(grid_->Visible());
    View().SetChecked(0, false);
    EXPECT_TRUE(controller_.Validate());
    source_.SelectedIndexes = {"0"};
    controller_.SaveSessionOptions();
    EXPECT_FALSE(source_.MapColumns);
    EXPECT_EQ(source_.SelectedIndexes.Join(","), "0");
    box->SetChecked(true);
    EXPECT_TRUE(grid_->Visible());
}

TEST_F(TableFieldMap, HiddenColumnsGiveTheirWidthToNameColumns) {
    factory_->nullIf = false;
    Open({"a"}, {"A"});
    EXPECT_FALSE(grid_->ColumnVisible(4));
    EXPECT_EQ(grid_->ColWidth(1), 64 + 32 - 5);
    EXPECT_EQ(grid_->ColWidth(3), 64 + 8);
    View().SetDateFormats({});
    EXPECT_FALSE(grid_->ColumnVisible(3));
    EXPECT_EQ(grid_->ColWidth(2), 64 + 32 - 5 + 36);
}

TEST_F(TableFieldMap, MapRowMarksNullAndAnotherOptionsClassIsRefused) {
    Open({"a"}, {"A"});
    View().ClearRow(0);
    View().MapRow(0, "a");
    EXPECT_EQ(View().GetDestField(0), "A");
    EXPECT_EQ(View().NullIf(0), "NULL");
    class TOtherDest : public TDestOptions {
        void CreateDataWriters() override {}
        void PrepareDataWriter() override {}
        void RefreshAfterNTo1First(const TStringList&) override {}
        std::string GetTargetDescription() override { return ""; }
        std::string GetTargetName() override { return ""; }
        void AddDefaultFields() override {}
        void SaveToFile(const std::string&, const std::string&) override {}
        void LoadFromFile(const std::string&, const std::string&) override {}
    } other;
    EXPECT_EQ(MessageOf([&] { controller_.SetDestOptions(&other); }), "Invalid class typecast");
}

}  // namespace
