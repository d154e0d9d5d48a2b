#include "UWebBrowserForm.h"

#include <QApplication>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "UGuard.h"
#include "UStrUtils.h"
#include "UUserDialogs.h"

TWebBrowserForm::TWebBrowserForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmWebBrowser");
    setWindowTitle("Web Browser");
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new QTextBrowser(this);
    WebBrowser->setObjectName("WebBrowser");
    // The page's links leave the program: the desktop's browser opens them.
    WebBrowser->setOpenLinks(false);
    connect(WebBrowser, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { Guarded([&] { UserDialogs().OpenUrl(url.toString().toStdString()); }); });
    layout->addWidget(WebBrowser);
}

void TWebBrowserForm::LoadHtml(const std::string& html) {
    NavigateBlank(WebBrowser);
    LoadHtmlString(WebBrowser, html);
    WebBrowser->viewport()->update();
}

void ShowHtml(const std::string& html, bool maximized) {
    TWebBrowserForm form(QApplication::activeWindow());
    form.LoadHtml(html);
    if (maximized) form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}

void NavigateBlank(QTextBrowser* browser) { browser->clear(); }

void LoadHtmlString(QTextBrowser* browser, const std::string& html) {
    browser->setHtml(QString::fromStdString(HtmlDocumentText(html)));
}

std::string HtmlDocumentText(const std::string& html) {
    const std::string text = Trim(html);
    return text.rfind("<html>", 0) == 0 ? text : "<html>" + text;
}
