// UWebBrowserForm.h — the window ("Web Browser") that shows the page the maker's site sends back
// for an exception report, such as a known solution. The page is shown as rich text; a link
// opens in the desktop's browser.
#pragma once
#include <QDialog>
#include <string>

class QTextBrowser;

class TWebBrowserForm : public QDialog {
    Q_OBJECT
public:
    explicit TWebBrowserForm(QWidget* parent = nullptr);
    // Empties the view, then shows `html`.
    void LoadHtml(const std::string& html);

    QTextBrowser* WebBrowser;
};

// Shows `html` modally in a new window, maximised when asked, centred on the active window.
void ShowHtml(const std::string& html, bool maximized);
// Empties the view ("about:blank").
void NavigateBlank(QTextBrowser* browser);
// Shows the text of HtmlDocumentText(html).
void LoadHtmlString(QTextBrowser* browser, const std::string& html);
// The page as the view gets it: trimmed, with "<html>" in front unless it already begins with
// exactly that (the test is case-sensitive).
std::string HtmlDocumentText(const std::string& html);
