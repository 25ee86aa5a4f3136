/*
 * Turns the outcome of a read into words, for the tooltip of a single row and for the message at
 * the end of an operation. The texts for anomalies and misfits are the shared base: UnreadRowText
 * puts one of them in brackets, and ReadOutcomeMessage joins several into one line. HasReadOutcome
 * lets a caller choose between that message and a plain count of unanswered rows. Fixed phrases
 * are held here in both languages while the message's sentences come from the table passed in, so
 * chinese and texts have to stand for the same language.
 */
#include "app/ReadOutcomeTexts.h"

#include <QStringList>

#include "devicedata/LanguageTable.h"
#include "devicedata/TextIds.h"

namespace read_outcome {

namespace {

// Both literals are read as UTF-8, so this file has to stay in that encoding for the Chinese texts
// to come out right.
QString Pick(bool chinese, const char* english, const char* chineseText) {
    return QString::fromUtf8(chinese ? chineseText : english);
}

QString Listed(const QStringList& parts, bool chinese) {
    return parts.join(chinese ? QStringLiteral("；") : QStringLiteral("; "));
}

QString Text(const LanguageTable& texts, int id) {
    return QString::fromStdString(texts.Text(id));
}

}  // namespace

QString OneRequestPerCodeCaption(bool chinese) {
    return Pick(chinese, "One request per code", "逐个功能码读取");
}

// There is no default case, so a compiler that checks enum switches can point out a new anomaly
// without a text. None ends at the general sentence below.
QString AnomalyText(LineAnomaly anomaly, bool chinese) {
    switch (anomaly) {
        case LineAnomaly::SecondAnswer:
            return Pick(chinese, "answered more than once", "收到不止一个应答");
        case LineAnomaly::StrayFrame:
            return Pick(chinese, "frames of another exchange on the line", "线路上有其他通讯的报文");
        case LineAnomaly::SpoiledFrame:
            return Pick(chinese, "noise on the line", "线路上有干扰");
        case LineAnomaly::EarlyAnswer:
            return Pick(chinese, "an answer came too early", "应答来得过早");
        case LineAnomaly::LateAnswer:
            return Pick(chinese, "answered too late", "应答来得过晚");
        case LineAnomaly::LineNotQuiet:
            return Pick(chinese, "the line was not quiet", "线路未能静止");
        case LineAnomaly::None:
            break;
    }
    return Pick(chinese, "the line was disturbed", "线路受到干扰");
}

QString MisfitText(AnswerMisfit misfit, bool chinese) {
    switch (misfit) {
        case AnswerMisfit::WrongCount:
            return Pick(chinese, "another number of registers", "寄存器个数不符");
        case AnswerMisfit::OtherStation:
            return Pick(chinese, "another station answered", "其他站点作了应答");
        case AnswerMisfit::OtherFunction:
            return Pick(chinese, "an answer of another function", "应答的功能不符");
        case AnswerMisfit::OtherRegister:
            return Pick(chinese, "the echo of another register", "回显了其他寄存器");
        case AnswerMisfit::None:
            break;
    }
    return Pick(chinese, "the answer does not fit the request", "应答与请求不符");
}

// The reason's text goes into %1, as in "Not read: answered wrongly (another station answered)".
// anomaly counts only for Unreliable and misfit only for WrongAnswer; NoAnswer uses neither.
QString UnreadRowText(const ParameterRowUnread& why, bool chinese) {
    switch (why.cause) {
        case ParameterRowUnread::Cause::Unreliable:
            return Pick(chinese, "Not read: no reliable answer (%1)", "未读取：没有可靠的应答（%1）")
                .arg(AnomalyText(why.anomaly, chinese));
        case ParameterRowUnread::Cause::WrongAnswer:
            return Pick(chinese, "Not read: answered wrongly (%1)", "未读取：应答错误（%1）")
                .arg(MisfitText(why.misfit, chinese));
        case ParameterRowUnread::Cause::NoAnswer:
            break;
    }
    return Pick(chinese, "Not read: no answer", "未读取：没有应答");
}

// Unanswered rows alone give false, though ReadOutcomeMessage has a line for them too.
bool HasReadOutcome(const ParameterOperationEnd& end) {
    return !end.unreliable.empty() || !end.wrongAnswers.empty() || !end.singleReadStations.empty();
}

QString ReadOutcomeMessage(const ParameterOperationEnd& end, const LanguageTable& texts, bool chinese) {
    // Rows not written are left out of the total: 30 rows with 4 not written give 26, and the
    // counts below are told against 26.
    const int asked = end.rows - end.notWritten;
    QStringList lines;
    if (!end.unanswered.empty()) {
        lines << Text(texts, TextId::ID_MSG_NO_ANSWER).arg(end.unanswered.size()).arg(asked);
    }
    if (!end.unreliable.empty()) {
        QStringList reasons;
        for (LineAnomaly anomaly : end.anomalies) reasons << AnomalyText(anomaly, chinese);
        lines << Text(texts, TextId::ID_MSG_NOT_READ_RELIABLY)
                     .arg(end.unreliable.size())
                     .arg(asked)
                     .arg(Listed(reasons, chinese));
    }
    if (!end.wrongAnswers.empty()) {
        QStringList reasons;
        for (AnswerMisfit misfit : end.misfits) reasons << MisfitText(misfit, chinese);
        lines << Text(texts, TextId::ID_MSG_ANSWERED_WRONGLY)
                     .arg(end.wrongAnswers.size())
                     .arg(asked)
                     .arg(Listed(reasons, chinese));
    }
    for (uint32_t station : end.singleReadStations) {
        lines << Text(texts, TextId::ID_MSG_NO_BLOCK_READS).arg(station).arg(OneRequestPerCodeCaption(chinese));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace read_outcome
