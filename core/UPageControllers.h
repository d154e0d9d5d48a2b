// UPageControllers.h — the abstract bases of the wizard's page kinds (source set, destination
// and destination set, item map, field map, preview) between TDataConvertController and the
// concrete pages, with the model parts each kind is handed by the session view configuration.
#pragma once
#include <string>

#include "UDataConvertController.h"
#include "UDestOptions.h"
#include "USourceOptions.h"

class TFieldMapView;

// The source area: the set of sources and the controller of its item source page.
class TSourceSetController : public TDataConvertController {
public:
    explicit TSourceSetController(std::string sourceType) : sourceType_(std::move(sourceType)) {}
    const std::string& SourceType() const { return sourceType_; }
    // The model must be a TSourceSetOptions.
    void SetModel(TDataConvertModel* model) override;
    TSourceSetOptions* SourceSetOptions() const { return sourceSet_; }
    // Shows the file in the item source page (nothing without one).
    void SetFileName(const std::string& fileName);
    // Saves the set-choice page of a set of sources before the set is checked; nothing for
    // a single source.
    virtual void CommitSetChoice() {}

protected:
    // The item source page's controller (not owned; nullptr when the set has none).
    void SetItemSourceController(TSourceController* controller) { itemSource_ = controller; }

private:
    std::string sourceType_;
    TSourceSetOptions* sourceSet_ = nullptr;
    TSourceController* itemSource_ = nullptr;
};

class TDestController : public TDataConvertController {
public:
    void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
    TSourceOptions* SourceOptions() const { return sourceOptions_; }
    virtual void SourceChanged() {}
    // Opens what the conversion wrote.
    virtual void ViewResult() = 0;

private:
    TSourceOptions* sourceOptions_ = nullptr;
};

class TDestSetController : public TDataConvertController {
public:
    explicit TDestSetController(std::string destType) : destType_(std::move(destType)) {}
    const std::string& DestType() const { return destType_; }
    // The model must be a TDestSetOptions.
    void SetModel(TDataConvertModel* model) override;
    TDestSetOptions* DestSetOptions() const { return destSet_; }
    virtual void SetSourceSetOptions(TSourceSetOptions* options) { sourceSet_ = options; }
    TSourceSetOptions* SourceSetOptions() const { return sourceSet_; }
    virtual void SourceSetChanged() = 0;
    virtual void ViewResult() = 0;

private:
    std::string destType_;
    TDestSetOptions* destSet_ = nullptr;
    TSourceSetOptions* sourceSet_ = nullptr;
};

class TItemMapController : public TDataConvertController {
public:
    virtual void SourceSetChanged() = 0;
    virtual void DestSetChanged() = 0;
    virtual void AfterConvert() = 0;
};

// The field map page: the item's source and destination options, no model of its own. With
// a TFieldMapView it moves the mapping between the grid and the two options; without one
// (a stand-in page) it saves and loads nothing.
class TFieldMapController : public TDataConvertController {
public:
    void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
    // Also refreshes the format choices when the options' matcher can match.
    virtual void SetDestOptions(TDestOptions* options);
    TSourceOptions* SourceOptions() const { return sourceOptions_; }
    TDestOptions* DestOptions() const { return destOptions_; }
    virtual void SourceChanged() = 0;
    virtual void DestChanged() = 0;

    // The view's format choices := the matcher's masks.
    void RefreshDateFormats();
    // The mask the destination's matcher finds for the field in the source column's samples;
    // empty when it does not apply.
    virtual std::string DetectDateFormat(const std::string& fieldName, int column);
    // The detected mask into the row's format cell (row n shows source column n).
    void UpdateDetectedFormat(const std::string& fieldName, int row);

protected:
    // Stores the options without refreshing anything.
    void StoreDestOptions(TDestOptions* options) { destOptions_ = options; }
    // The view as a field-map view; nullptr for a page without one.
    TFieldMapView* FieldMapView() const;
    // One grid row per source column; the destination-field choices.
    virtual void FillSourceFields() {}
    virtual void FillDestFields() {}
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TSourceOptions* sourceOptions_ = nullptr;
    TDestOptions* destOptions_ = nullptr;
};

class TPreviewController : public TDataConvertController {
public:
    void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
    void SetDestOptions(TDestOptions* options) { destOptions_ = options; }
    TSourceOptions* SourceOptions() const { return sourceOptions_; }
    TDestOptions* DestOptions() const { return destOptions_; }
    virtual void SelectColumn(int index) = 0;
    virtual void SourceChanged() = 0;
    virtual void FieldMapChanged() = 0;

private:
    TSourceOptions* sourceOptions_ = nullptr;
    TDestOptions* destOptions_ = nullptr;
};
