#pragma once

#include "common/Settings.h"
#include "velmaro/window/UpdateHook.h"

#include <memory>

namespace velmaro::update {

class UpdateClient;

// Plugs the version check and the live update into the main window: the first check builds the
// update client over the window's folders, dialogs, process launcher and statistics, and every
// check goes to it. Lives as long as the window; every call on the window's thread.
class UpdateWindowHook final : public window::UpdateHook
{
public:
    // `settings` give the server, its user and TLS mode, and the public key of the signatures.
    explicit UpdateWindowHook(common::Settings settings);
    ~UpdateWindowHook() override;
    UpdateWindowHook(const UpdateWindowHook&) = delete;
    UpdateWindowHook& operator=(const UpdateWindowHook&) = delete;

    // Starts a check. While a live update is still transferring, the check is dropped and the
    // "Download" panel keeps (gets back) the live update's text.
    void ControlliInternet(window::UpdateContext& window) override;

    // The client, once the first check has made it; null before.
    UpdateClient* client() const { return m_client.get(); }

private:
    class WindowUi;

    common::Settings m_settings;
    std::unique_ptr<WindowUi> m_ui;
    std::unique_ptr<UpdateClient> m_client;
};

} // namespace velmaro::update
