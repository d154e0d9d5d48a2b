/*
 * Tests for the class registry in TRttiUtil. Classes are registered under a unit-qualified name
 * built from the class name, and are created by that exact name as TObject. Checked casts report
 * the static type, the requested type and the real type when an object is not of the requested
 * type. Unknown names are logged through TDebugHelper and raised, and component classes are
 * created with an owner.
 */
#include <gtest/gtest.h>

#include "UDebugHelper.h"
#include "URttiUtil.h"

// TRttiExcelSourceOptions derives from TRttiSourceOptions and TRttiController does not, so a cast
// from TRttiController to TRttiSourceOptions must fail.
class TRttiSourceOptions : public TObject {};
class TRttiExcelSourceOptions : public TRttiSourceOptions {};
class TRttiController : public TObject {};
// A component class with an owner-taking constructor, so it can be registered with
// RegisterComponentClass.
class TRttiPage : public TComponent {
public:
    explicit TRttiPage(TComponent* owner) : TComponent(owner) {}
};

TEST(RttiUtil, QualifiedNamesFollowTheUnitConvention) {
    // A leading T is replaced by U to form the unit name; a name without a T, such as Plain, gets
    // U prefixed to the whole name.
    EXPECT_EQ(TRttiUtil::QualifiedClassName("TExcelSourceOptions"), "UExcelSourceOptions.TExcelSourceOptions");
    EXPECT_EQ(TRttiUtil::QualifiedClassName("Plain"), "UPlain.Plain");
    EXPECT_EQ(TypeName<TRttiExcelSourceOptions>(), "TRttiExcelSourceOptions");
}

TEST(RttiUtil, CreatesRegisteredClassesByExactName) {
    // The class is registered under the qualified name derived from its type name, which is why
    // the lookup below uses URttiExcelSourceOptions.
    TRttiUtil::RegisterClass<TRttiExcelSourceOptions>();
    ASSERT_TRUE(TRttiUtil::IsRegistered("URttiExcelSourceOptions.TRttiExcelSourceOptions"));
    auto options = CreateObjectAs<TRttiSourceOptions>("URttiExcelSourceOptions.TRttiExcelSourceOptions");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->ClassName(), "TRttiExcelSourceOptions");
    // Lookup is case sensitive, so the all-lowercase spelling is not registered.
    EXPECT_FALSE(TRttiUtil::IsRegistered("urttiexcelsourceoptions.trttiexcelsourceoptions"));
}

TEST(RttiUtil, WrongClassGivesTheCastErrorText) {
    TRttiUtil::RegisterClass<TRttiController>();
    try {
        CreateObjectAs<TRttiSourceOptions>("URttiController.TRttiController");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message names TObject, the type the factory returns, then the requested type and the
        // object's dynamic type.
        EXPECT_EQ(e.Message(), "Cast Error: TObject to TRttiSourceOptions, Real type: TRttiController");
    }
    TRttiController controller;
    TObject* declared = &controller;
    EXPECT_THROW(CheckedCast<TRttiSourceOptions>(declared), Exception);
    // A null pointer comes back as null rather than throwing.
    EXPECT_EQ(CheckedCast<TRttiSourceOptions>(static_cast<TObject*>(nullptr)), nullptr);
    TRttiExcelSourceOptions excel;
    TRttiSourceOptions* base = &excel;
    EXPECT_EQ(CheckedCast<TRttiExcelSourceOptions>(base), &excel);
}

TEST(RttiUtil, UnknownNameIsLoggedAndRaised) {
    // Initialises the logger so the error line can be read back from GetLogText.
    TDebugHelper::InitializeClass();
    try {
        TRttiUtil::CreateObject("UNowhere.TNowhere");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find class type: UNowhere.TNowhere");
    }
    EXPECT_NE(TDebugHelper::GetLogText().find("[error]\tCan not find class type: UNowhere.TNowhere"), std::string::npos);
}

TEST(RttiUtil, ComponentsAreMadeWithTheirOwner) {
    TRttiUtil::RegisterComponentClass<TRttiPage>();
    TRttiPage owner(nullptr);
    auto page = TRttiUtil::CreateComponent("URttiPage.TRttiPage", &owner);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Owner(), &owner);
    // A component class can also be created through the plain object path, without an owner.
    EXPECT_TRUE(CreateObjectAs<TRttiPage>("URttiPage.TRttiPage"));  // also as a plain object
    TRttiUtil::RegisterClass<TRttiController>();
    // A class registered only as an object is refused by CreateComponent with EInvalidCast.
    EXPECT_THROW(TRttiUtil::CreateComponent("URttiController.TRttiController", &owner), EInvalidCast);
}
