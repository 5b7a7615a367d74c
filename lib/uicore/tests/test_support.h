#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "uicore/rml.h"

namespace uicore_test {

// Records log messages instead of printing them; the clock can be set by hand.
class RecordingSystemInterface : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return time ? *time : Rml::SystemInterface::GetElapsedTime(); }
    std::optional<double> time;

    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
        if (type <= Rml::Log::LT_WARNING) messages.push_back(message);
        return true;
    }
    bool Logged(const std::string& fragment) const {
        for (const auto& m : messages)
            if (m.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> messages;
};

// A running core with one context "main" (1920x1080) and one shown document.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads RCSS into the document's style sheets.
    void LoadSheet(const std::string& rcss);
    Rml::Element* ById(const std::string& id) { return document->GetElementById(id); }

    RecordingSystemInterface system;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
};

// Records the order in which events reach listeners.
class RecordingListener : public Rml::EventListener {
public:
    RecordingListener(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void ProcessEvent(Rml::Event& event) override {
        log_->push_back(name_ + ":" + event.GetType() + ":" + std::to_string(static_cast<int>(event.GetPhase())));
        if (on_event) on_event(event);
    }
    std::function<void(Rml::Event&)> on_event;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

}  // namespace uicore_test
