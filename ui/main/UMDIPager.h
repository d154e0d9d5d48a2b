// UMDIPager.h — keeps the main window's child windows and the strip of tabs above them in
// step: a child is created with its tab, a clicked tab brings its child to the front, a closed
// child takes its tab away (the tab before it becomes active, the last one when the first was
// closed), and a tab's context menu offers "Close" and "Rename". The strip is visible exactly
// while at least one tab exists.
#pragma once
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <functional>
#include <string>

class TMDIPager {
public:
    // Both borrowed (the main window's).
    TMDIPager(QMdiArea* area, QTabBar* tabs);

    // Adds `child` (taken over) as a maximised child window with a tab of that caption.
    // A failure shows a "System Error" box and leaves no child and no tab (nullptr).
    QMdiSubWindow* AddChild(QWidget* child, const std::string& caption);
    // Brings the child of the active tab to the front.
    void ActivateChild();
    void SetActivePage(int index);
    int PageCount() const { return tabs_->count(); }
    // Closes every child, the last first.
    void CloseAll();
    // Remembers and activates the tab at the position (a point of the tab strip).
    void TabContextPopup(const QPoint& position);
    void RenameTab();
    void CloseTab();
    QMenu* TabMenu() { return &menu_; }
    QTabBar* Tabs() const { return tabs_; }
    QMdiArea* Area() const { return area_; }
    // Asks for a tab's new name (the rename dialog); tests replace it. False: cancelled.
    std::function<bool(const std::string& current, std::string& newName)> AskNewName;

private:
    void ChildClosed(int tag);
    QMdiSubWindow* ChildOfTag(int tag) const;

    QMdiArea* area_;
    QTabBar* tabs_;
    QMenu menu_;
    int rememberedTab_ = -1;
    int nextTag_ = 1;
};

// Asks for a new name of a tab ("Rename Tab Name"); false when cancelled.
bool ShowTabRenameDlg(const std::string& current, std::string& newName);
