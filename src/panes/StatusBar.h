// The status bar along the bottom of a document window: characters and words of the selection
// and of its families, the items and invisible items of the families, the levels, the dates,
// tags, filter, connections and clones of a single item, the font under the caret and the code
// of the character at it. It adds up the statistics the model keeps per item; only the length of
// the text being edited is read live.
#pragma once

#include "document_window/DebouncedPass.h"
#include "platform/values/Value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace ziv {

class DocumentWindow;

class StatusBar : public QObject {
public:
    explicit StatusBar(DocumentWindow* document, QWidget* parent = nullptr);
    ~StatusBar() override;

    QWidget* view() const { return _view; }
    bool isStatusbarShown() const;

    // Each schedules its job after "global.GuiDelayTime" while the bar is shown.
    void updateItemsStatistics();
    void updateFontInfoOnStatusbar();
    void doUpdateItemsStatistics();
    void doUpdateFontInfoOnStatusbar();
    bool isUpdatePending() const;
    // "ZiV window close": no more notifications or jobs.
    void doTermination();

    // The field of that name (`TEXT_status_char`, ...).
    QLabel* field(const QString& name) const;

    // "0", "%d", "(%d)" or "%d (%d)" of own and family counts.
    static QString ownAndFamily(int own, int family);
    // The levels written out, sorted as text (10 before 2), joined with ", ".
    static QString levelsText(const std::vector<int>& levels);
    // One tag as it is; several as "(n) " and the tags joined with ", "; none as empty.
    static QString tagsText(const QString& tags);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCharacterCode();

    QPointer<DocumentWindow> _document;
    DebouncedPass _statistics {[this] { doUpdateItemsStatistics(); }};
    DebouncedPass _fontInfo {[this] { doUpdateFontInfoOnStatusbar(); }};
    QWidget* _view = nullptr;
    QWidget* _strip = nullptr;
    bool _terminated = false;
};

} // namespace ziv
