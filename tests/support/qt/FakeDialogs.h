#pragma once

#include "common/gui/Dialogs.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace velmaro::test_support {

// Answers message boxes without showing them and records every one asked. A box with the OK
// button alone is answered Ok; a Yes/No question (or OK with "Apri cartella") gets the handler's
// answer when one is set, else the next queued answer, else the default answer (an OK and folder
// box takes only OpenFolder from them, Ok otherwise).
class FakeDialogs final : public common::gui::Dialogs
{
public:
    struct Message
    {
        QString title;
        QString text;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
    };

    explicit FakeDialogs(Answer defaultAnswer = Answer::Yes);

    Answer show(QWidget* parent,
                const QString& title,
                const QString& text,
                Icon icon,
                Buttons buttons) override;

    void setDefaultAnswer(Answer answer);
    // Answers for the next questions, in order; used up one per question.
    void queueAnswer(Answer answer);
    // Called for every message (OK boxes included) before it is answered; for a question its
    // result is the answer. Lets a test act at the moment a box would be on screen.
    void setHandler(std::function<Answer(const Message&)> handler);

    const std::vector<Message>& messages() const { return m_messages; }
    int count() const { return static_cast<int>(m_messages.size()); }
    // True when a message with this title was shown.
    bool wasAsked(const QString& title) const;
    // How many messages with this text were shown.
    int countWithText(const QString& text) const;
    void clear();

private:
    Answer m_default;
    std::deque<Answer> m_queue;
    std::function<Answer(const Message&)> m_handler;
    std::vector<Message> m_messages;
};

} // namespace velmaro::test_support
