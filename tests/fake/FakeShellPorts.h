#pragma once

#include "platform/Dialogs.h"
#include "platform/EditingTarget.h"
#include "platform/MenuBar.h"
#include "platform/StatusItem.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilewick {

class FakeMenuBar : public MenuBar {
 public:
  void install(const std::vector<MenuDescription>& value, MenuBarHandlers handlers) override {
    menus = value;
    this->handlers = std::move(handlers);
    ++installCount;
  }
  void revalidate() override { ++revalidateCount; }

  // What a user choosing the row (or pressing its shortcut) would cause: nothing when the
  // action is disabled.
  bool choose(const std::string& action) {
    if (!handlers.isActionEnabled || !handlers.isActionEnabled(action)) return false;
    handlers.onAction(action);
    return true;
  }
  bool isEnabled(const std::string& action) const {
    return handlers.isActionEnabled && handlers.isActionEnabled(action);
  }

  std::vector<MenuDescription> menus;
  MenuBarHandlers handlers;
  int installCount = 0;
  int revalidateCount = 0;
};

class FakeEditingTarget : public EditingTarget {
 public:
  bool canPerform(EditingCommand command) const override { return accepted.count(command) > 0; }
  void perform(EditingCommand command) override { performed.push_back(command); }

  std::set<EditingCommand> accepted;
  std::vector<EditingCommand> performed;
};

class FakeDialogs : public Dialogs {
 public:
  AlertResponse runAlert(const AlertDescription& alert) override {
    if (closedForQuit) return dismissed(alert);
    shown.push_back(alert);
    mostOpenAtOnce = std::max(mostOpenAtOnce, ++open);
    if (auto run = whileRunning) run();
    --open;
    // Closed for quitting while it was up: the user's answer never came.
    if (closedForQuit) return dismissed(alert);
    if (answers.empty()) return AlertResponse{std::nullopt, {}};
    AlertResponse answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }

  void runSaveDialog(const SaveDialogDescription& dialog,
                     std::function<void(const std::optional<std::string>& path)> done) override {
    if (closedForQuit) {
      if (done) done(std::nullopt);
      return;
    }
    saveDialogs.push_back(dialog);
    pendingSave = std::move(done);
  }
  bool alertOpen() const override { return open > 0; }
  void closeAllForQuit() override {
    closedForQuit = true;
    answerSave(std::nullopt);
  }
  // Answers the save dialog that is open, as the user choosing a path (or cancelling).
  void answerSave(const std::optional<std::string>& path) {
    if (auto done = std::move(pendingSave)) done(path);
    pendingSave = nullptr;
  }

  std::vector<AlertDescription> shown;
  // Answers given to the next alerts, in order; an alert without one is dismissed.
  std::deque<AlertResponse> answers;
  // Runs while an alert is up, as events arriving during its modal loop would.
  std::function<void()> whileRunning;
  // How many alerts are up now, and the most that ever were at the same time.
  int open = 0;
  int mostOpenAtOnce = 0;
  bool closedForQuit = false;
  std::vector<SaveDialogDescription> saveDialogs;
  std::function<void(const std::optional<std::string>& path)> pendingSave;

 private:
  static AlertResponse dismissed(const AlertDescription& alert) {
    AlertResponse response{alert.cancelButton, {}};
    for (const AlertTextField& field : alert.textFields) response.fieldTexts.push_back(field.text);
    return response;
  }
};

class FakeStatusItem : public StatusItem {
 public:
  bool setIcon(const std::string& name) override {
    if (!iconAvailable) return false;
    iconName = name;
    return true;
  }
  void setLabel(const std::string& text) override { label = text; }
  void setTooltip(const std::string& text) override { tooltip = text; }
  void setMenu(const std::vector<MenuItemDescription>& value,
               std::function<void(const std::string&)> onAction) override {
    items = value;
    this->onAction = std::move(onAction);
  }

  bool iconAvailable = true;
  std::string iconName;
  std::string label;
  std::string tooltip;
  std::vector<MenuItemDescription> items;
  std::function<void(const std::string&)> onAction;
};

}  // namespace tilewick
