/*
 * Gives three laboratory kinds their own table, chart and reference page classes, each a thin
 * layer of named methods over a shared base. Control goes in a circle: the base's build() calls
 * the overridden connectHandlers(), which hands lambdas back to the base to connect, and a user
 * action then runs the lambda, the named method and finally the shared behaviour. The classes hold
 * no data of their own; the kind passed to the inherited constructor sets tables and captions. The
 * sets differ in names and in one reference page's double-click answer.
 */
#pragma once

// Each laboratory kind's pages under the handler names the program uses; the behaviour is the shared one of
// LabTablePage, LabChartPage and ReferencePage, parameterised by the kind. (No Q_OBJECT here: they add no signals
// or slots, and moc reads only ASCII class names.)
#include "labchartpage.h"
#include "labtablepage.h"
#include "referencepage.h"

namespace velentor::app {

// Without Q_OBJECT the meta-object is the base's, so className() reports LabTablePage for each
// kind, and string-based SLOT() connections cannot reach these methods.
class LabTablePageБАК : public LabTablePage
{
public:
    using LabTablePage::LabTablePage;
    void ComboBoxИмя_БАКChange() { filterAndChart(); }
    // Goes through the change method so that both controls run the same filter. The check for an
    // unchanged person sits in the picker's connection, not here, so refresh runs again for the
    // same person.
    void БАКобновитьClick() { ComboBoxИмя_БАКChange(); }
    void СброситьФильтрБАКClick() { resetFilter(); }
    void ButtonНайтиБАКClick() { findIndicator(); }
    void ВыбДатВТаблБАКClick() { dateIntoRow(); }
    void РасширПолеТаблБАКClick() { widenColumns(); }
    void DBGТаблицаБАКEditingDone() { postEdit(); }

protected:
    void connectHandlers() override
    {
        // The entries are matched by position to Handlers: personChange, refresh, reset, find,
        // dateInto, widen, editingDone. All have the same type, so two swapped lambdas would still
        // compile and wire the wrong control.
        connectKindHandlers({[this] { ComboBoxИмя_БАКChange(); }, [this] { БАКобновитьClick(); },
                             [this] { СброситьФильтрБАКClick(); }, [this] { ButtonНайтиБАКClick(); },
                             [this] { ВыбДатВТаблБАКClick(); }, [this] { РасширПолеТаблБАКClick(); },
                             [this] { DBGТаблицаБАКEditingDone(); }});
    }
};

class LabChartPageБАК : public LabChartPage
{
public:
    using LabChartPage::LabChartPage;
    void ButtonВвестиДопЗначБАКClick() { showReferenceBand(); }

protected:
    void connectHandlers() override
    {
        // The lambda calls the named method rather than showReferenceBand() directly, so anything
        // added to that method also takes effect on a click.
        connectShowHandler([this] { ButtonВвестиДопЗначБАКClick(); });
    }
};

class ReferencePageБАК : public ReferencePage
{
public:
    using ReferencePage::ReferencePage;
    void РасширПолеТаблРефБАКDblClick() { widenColumns(); }
    void ТаблРефЗначБАКEditingDone() { postEdit(); }

protected:
    void connectHandlers() override
    {
        // Widening comes first and the finished edit second; the other two reference pages keep
        // the same order.
        connectKindHandlers({[this] { РасширПолеТаблРефБАКDblClick(); }, [this] { ТаблРефЗначБАКEditingDone(); }});
    }
    bool widensOnDoubleClick() const override { return true; }
};

class LabTablePageОАК : public LabTablePage
{
public:
    using LabTablePage::LabTablePage;
    void ComboBoxИмя_ОАКChange() { filterAndChart(); }
    void ОАКобновитьClick() { ComboBoxИмя_ОАКChange(); }
    void СброситьФильтрОАКClick() { resetFilter(); }
    void ButtonНайтиОАКClick() { findIndicator(); }
    void ВыбДатВТаблОАКClick() { dateIntoRow(); }
    void РасширПолеТаблОАКClick() { widenColumns(); }
    void DBGТаблицаОАКEditingDone() { postEdit(); }

protected:
    void connectHandlers() override
    {
        // Same positional order as in the БАК page; a new entry in Handlers has to be added in all
        // three table pages.
        connectKindHandlers({[this] { ComboBoxИмя_ОАКChange(); }, [this] { ОАКобновитьClick(); },
                             [this] { СброситьФильтрОАКClick(); }, [this] { ButtonНайтиОАКClick(); },
                             [this] { ВыбДатВТаблОАКClick(); }, [this] { РасширПолеТаблОАКClick(); },
                             [this] { DBGТаблицаОАКEditingDone(); }});
    }
};

class LabChartPageОАК : public LabChartPage
{
public:
    using LabChartPage::LabChartPage;
    void Button1Click() { showReferenceBand(); }

protected:
    void connectHandlers() override
    {
        // connectShowHandler needs the button to exist, which holds because build() calls this
        // override at its end.
        connectShowHandler([this] { Button1Click(); });
    }
};

class ReferencePageОАК : public ReferencePage
{
public:
    using ReferencePage::ReferencePage;
    void РасширПолеТаблРефОАКDblClick() { widenColumns(); }
    void ТаблРефЗначОАКEditingDone() { postEdit(); }

protected:
    void connectHandlers() override
    {
        connectKindHandlers({[this] { РасширПолеТаблРефОАКDblClick(); }, [this] { ТаблРефЗначОАКEditingDone(); }});
    }
    bool widensOnDoubleClick() const override { return true; }
};

class LabTablePageОАМ : public LabTablePage
{
public:
    using LabTablePage::LabTablePage;
    void ComboBoxИмя_ОАМChange() { filterAndChart(); }
    void ОАМобновитьClick() { ComboBoxИмя_ОАМChange(); }
    void СброситьФильтрОАМClick() { resetFilter(); }
    void ButtonНайтиОАМClick() { findIndicator(); }
    void ВыбДатВТаблОАМClick() { dateIntoRow(); }
    void РасширПолеТаблОАМClick() { widenColumns(); }
    void DBGТаблицаОАМEditingDone() { postEdit(); }

protected:
    void connectHandlers() override
    {
        // The order again follows the fields of Handlers, not the order of the controls on the
        // page.
        connectKindHandlers({[this] { ComboBoxИмя_ОАМChange(); }, [this] { ОАМобновитьClick(); },
                             [this] { СброситьФильтрОАМClick(); }, [this] { ButtonНайтиОАМClick(); },
                             [this] { ВыбДатВТаблОАМClick(); }, [this] { РасширПолеТаблОАМClick(); },
                             [this] { DBGТаблицаОАМEditingDone(); }});
    }
};

class LabChartPageОАМ : public LabChartPage
{
public:
    using LabChartPage::LabChartPage;
    void Button2Click() { showReferenceBand(); }

protected:
    void connectHandlers() override
    {
        connectShowHandler([this] { Button2Click(); });
    }
};

class ReferencePageОАМ : public ReferencePage
{
public:
    using ReferencePage::ReferencePage;
    void РасширПолеТаблРефОАМClick() { widenColumns(); }
    void ТаблРефЗначОАМEditingDone() { postEdit(); }

protected:
    void connectHandlers() override
    {
        connectKindHandlers({[this] { РасширПолеТаблРефОАМClick(); }, [this] { ТаблРефЗначОАМEditingDone(); }});
    }
    // The one kind that answers false; the БАК and ОАК reference pages return true. The widening
    // method itself is wired in the same way for all three.
    bool widensOnDoubleClick() const override { return false; }
};

} // namespace velentor::app
