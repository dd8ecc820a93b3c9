// The two connection lists of the top pane: ConnectionPane lists the connections of the item at
// the cursor (tab "connection"), AllConnectionsPane every connection of the document (tab "all
// connections"). Each refreshes itself, after a short delay and only while it shows, when the
// document's cursor, fields, outline or connections change; its buttons connect the cursor to the
// selection, open the connection sheet, edit a connection and disconnect; items dropped on its
// table are connected to the item at the cursor.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QWidget;

namespace ziv {

class ControllerDocument;
class ControllerItem;
class DocumentWindow;

class ConnectionPane {
public:
    ConnectionPane(DocumentWindow* document, ControllerDocument* controller);
    virtual ~ConnectionPane();
    ConnectionPane(const ConnectionPane&) = delete;
    ConnectionPane& operator=(const ConnectionPane&) = delete;

    QWidget* panelView() const { return VIEW_panel.data(); }
    virtual QString identifier() const { return QStringLiteral("connection"); }
    virtual QStringList columnIdentifiers() const;

    void doInitialization();
    // Runs the initialisation when not done yet, then refreshes: when the pane is selected or shown.
    void updatePanel();
    // A refresh after "global.GuiDelayTime" seconds, only while the pane shows.
    void updateDescriptionList();
    void doUpdateDescriptionList();
    bool isPaneShown() const;
    // Ends observing and any pending refresh ("ZiV window close").
    void doTermination();

    const Ref<Array>& descriptions() const { return _descriptions; }
    int numberOfRows() const { return int(_descriptions->count()); }
    // The cell value of a column for a row: text (QString), an image (QImage) or, for the item
    // columns, a QVariantList {image, title}; invalid outside the list.
    virtual QVariant objectValue(const QString& column, int row) const;
    QString headerTitle(const QString& column) const;

    // Buttons and table actions.
    void clickTable();
    void doubleClick(bool option);
    void connectForward(int direction);
    void connect();
    void editConnection();
    void disconnect();
    bool isDroppingAllowedForConnection() const;
    // Items dropped on the table ("YX Item Identifier PBoard Data"): connected to the cursor item.
    void concludeDrop(const QByteArray& data);

    QTableWidget* table() const { return TBLV_description; }
    QPushButton* connectForwardButton() const { return BTN_connect_forward; }
    QPushButton* connectButton() const { return BTN_connect; }
    QPushButton* editButton() const { return BTN_edit; }
    QPushButton* disconnectButton() const { return BTN_disconnect; }
    bool isRefreshPending() const;

protected:
    // The list the pane shows; the column whose header carries the count, and its title.
    virtual Ref<Array> listedConnections() const;
    virtual void updateHeader();
    // Colours of a cell beyond its value.
    virtual void decorateCell(QTableWidgetItem* cell, const QString& column, int row) const;
    // The end of a row that double-clicking goes to: the source when the destination is the
    // item at the cursor, else the destination.
    Ref<Dictionary> otherEndOfRow(int row) const;
    QVariant endValue(const Ref<Dictionary>& end, int size) const;
    void reloadTable();
    ControllerItem* cursorItem() const;
    void backToTheOutline();

    DocumentWindow* _theDocument; // not owned
    ControllerDocument* _controller; // not owned
    bool _initDone = false;
    Ref<Array> _descriptions;
    QPointer<QWidget> VIEW_panel;
    QLabel* VIEW_mask = nullptr;
    QTableWidget* TBLV_description = nullptr;
    QPushButton* BTN_connect_forward = nullptr;
    QPushButton* BTN_connect = nullptr;
    QPushButton* BTN_edit = nullptr;
    QPushButton* BTN_disconnect = nullptr;
    std::unique_ptr<QTimer> _refresh;
    QStringList _headers;
};

class AllConnectionsPane : public ConnectionPane {
public:
    using ConnectionPane::ConnectionPane;
    QString identifier() const override { return QStringLiteral("all connections"); }
    QStringList columnIdentifiers() const override;
    QVariant objectValue(const QString& column, int row) const override;

protected:
    Ref<Array> listedConnections() const override;
    void updateHeader() override;
    // An end that is the item at the cursor shows in the selection's colours.
    void decorateCell(QTableWidgetItem* cell, const QString& column, int row) const override;
};

} // namespace ziv
