// A read-only outline of one item's compiled stylesheet: a row per field, under it a row per
// format with the format's name and a readable form of the rule's value. Its owner embeds the
// panel view and loads it; the browser keeps a copy of its own, so later edits show only at the
// next load.
#pragma once

#include "platform/values/Dictionary.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QTreeWidget;

namespace ziv {

class AttributedString;
class Columns;

class QUR_stylesheetBrowser {
public:
    QUR_stylesheetBrowser();
    ~QUR_stylesheetBrowser();
    QUR_stylesheetBrowser(const QUR_stylesheetBrowser&) = delete;
    QUR_stylesheetBrowser& operator=(const QUR_stylesheetBrowser&) = delete;

    // The view to embed; its owner reparents it, the browser deletes it when it has none.
    QWidget* panelView() const { return VIEW_panel; }
    QTreeWidget* outlineView() const { return OLV_rules; }

    // Stored for the owner; the browser never sends them.
    void setTarget(void* target) { _target = target; }
    void setAction(const QString& action) { _action = action; }
    void* target() const { return _target; }

    // Field id -> compiled rules, or null (or empty) to show nothing.
    void initPanelWithStylesheets(const Ref<Dictionary>& stylesheets);
    void updatePanel();

    // The field dictionaries in the order they are shown: the outline fields first, then the
    // others by name, letter case ignored.
    Ref<Dictionary> stylesheetAtIndex(int index) const;
    // The rules of a field in format order (the formats by name, letter case ignored).
    Ref<Dictionary> ruleAtIndex(int index, const Ref<Dictionary>& stylesheet) const;
    // The field whose entry is that very dictionary; "" when none.
    QString fieldNameForStyleSheet(const Ref<Dictionary>& stylesheet) const;
    int numberOfFields() const { return int(_fieldOrder.size()); }

    // The texts of a row as shown: the field title, or the format's name and the value's text.
    QString fieldTitleForStyleSheet(const Ref<Dictionary>& stylesheet) const;
    QString formatTitleForRule(const Ref<Dictionary>& rule) const;
    Value valueForRule(const Ref<Dictionary>& rule) const;

    float outlineTextSize() const { return _outlineTextSize; }

    // The column set of the front outline document, where the field titles come from; null when
    // none is open. Tests may give their own.
    static std::function<Columns*()>& frontColumns();

private:
    void reloadOutline();
    QStringList sortedFormats(const Ref<Dictionary>& stylesheet) const;

    QPointer<QWidget> VIEW_panel;
    QTreeWidget* OLV_rules = nullptr;
    Ref<Dictionary> _compiliedStylesheets;
    QStringList _fieldOrder;
    // The attributed values of the rows shown now, drawn by the tree's delegate.
    std::vector<Ref<AttributedString>> _attributedValues;
    void* _target = nullptr;
    QString _action;
    float _outlineTextSize = 11.0f;
};

} // namespace ziv
