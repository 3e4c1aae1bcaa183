/*
 * Stands in for message boxes: show() records the message, picks an answer from the handler, the
 * queue or the default, then turns it into one the box's buttons can give.
 */
#include "tests/support/qt/FakeDialogs.h"

#include <algorithm>

namespace velmaro::test_support {

FakeDialogs::FakeDialogs(Answer defaultAnswer)
    : m_default(defaultAnswer)
{}

FakeDialogs::Answer FakeDialogs::show(
    QWidget* /*parent*/, const QString& title, const QString& text, Icon icon, Buttons buttons)
{
    m_messages.push_back(Message{title, text, icon, buttons});
    // A copy, because a handler that shows another box or calls clear() would invalidate a
    // reference into m_messages.
    const Message message = m_messages.back();
    Answer answer = m_default;
    if (m_handler) {
        answer = m_handler(message);
    } else if (buttons != Buttons::Ok && !m_queue.empty()) {
        answer = m_queue.front();
        m_queue.pop_front();
    }
    if (buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    if (buttons == Buttons::OkOpenFolder) {
        return answer == Answer::OpenFolder ? answer : Answer::Ok;
    }
    // A Yes/No box has no OK, so an Ok answer counts as Yes.
    return answer == Answer::Ok ? Answer::Yes : answer;
}

void FakeDialogs::setDefaultAnswer(Answer answer)
{
    m_default = answer;
}

void FakeDialogs::queueAnswer(Answer answer)
{
    m_queue.push_back(answer);
}

void FakeDialogs::setHandler(std::function<Answer(const Message&)> handler)
{
    m_handler = std::move(handler);
}

bool FakeDialogs::wasAsked(const QString& title) const
{
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [&](const Message& m) { return m.title == title; });
}

int FakeDialogs::countWithText(const QString& text) const
{
    return static_cast<int>(std::count_if(m_messages.begin(), m_messages.end(),
                                          [&](const Message& m) { return m.text == text; }));
}

void FakeDialogs::clear()
{
    // The handler and the default answer stay in force.
    m_messages.clear();
    m_queue.clear();
}

} // namespace velmaro::test_support
