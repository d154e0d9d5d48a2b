// UAboutBox.h — the About box: TAboutBoxDialog fills TAboutBox (program icon, product name,
// copyright, comments, the version through TVersionLabel and a link through THyperLink).
#pragma once
#include <QDialog>
#include <QLabel>
#include <ctime>
#include <functional>
#include <string>

// A label that shows a program file's version through a mask with four text places.
class TVersionLabel : public QLabel {
    Q_OBJECT
public:
    explicit TVersionLabel(QWidget* parent = nullptr);
    // Any name: at run time the version is always the program's own.
    void SetFileName(const std::string& value);
    void SetMask(const std::string& value);
    const std::string& Mask() const { return mask_; }

private:
    void UpdateText();
    std::string fileName_, mask_ = "Version %s.%s (Release %s Build %s)";
};

// A link label: blue and underlined, purple once visited; a click opens its URL.
class THyperLink : public QLabel {
    Q_OBJECT
public:
    explicit THyperLink(QWidget* parent = nullptr);
    // Replaces Click when set (the About box decides what its link means).
    std::function<void()> OnClick;
    void SetURL(const std::string& url) { url_ = url; }
    const std::string& URL() const { return url_; }
    // Nothing while the URL is empty; otherwise opens it and marks the link visited.
    void Click();
    // Opens `target`; a failure shows why. True when it opened.
    bool OpenUrl(const std::string& target);
    bool Visited() const { return visited_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Paint(const char* color);
    std::string url_;
    bool visited_ = false;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* ProductName;
    QLabel* Copyright;
    QLabel* Comments;
    QLabel* HyperType;
    TVersionLabel* VersionLabel1;
    THyperLink* HyperLink1;
    // "Homepage:" opens the link's text, "Support:" mails it; anything else does nothing.
    void HyperLink1Click();
};

class TAboutBoxDialog {
public:
    std::string ProductName, Copyright, Comments, HyperType, URL;
    // Shows the box modally; true.
    bool Execute();
    // Fills a box with the properties (Execute shows it).
    void Fill(TAboutBox& box) const;
};

// The maker's copyright notice, its years ending with the year of `now`.
std::string CopyrightNotice(std::time_t now);
