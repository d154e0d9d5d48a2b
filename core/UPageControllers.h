// UPageControllers.h — the abstract bases of the wizard's page kinds (source set, destination
// and destination set, item map, field map, preview) between TDataConvertController and the
// concrete pages, with the model parts each kind is handed by the session view configuration.
#pragma once
#include <string>

#include "UDataConvertController.h"
#include "UDestOptions.h"
#include "USourceOptions.h"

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

// The field map page: the item's source and destination options, no model of its own.
class TFieldMapController : public TDataConvertController {
public:
    void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
    void SetDestOptions(TDestOptions* options) { destOptions_ = options; }
    TSourceOptions* SourceOptions() const { return sourceOptions_; }
    TDestOptions* DestOptions() const { return destOptions_; }
    virtual void SourceChanged() = 0;
    virtual void DestChanged() = 0;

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
