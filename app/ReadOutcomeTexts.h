#pragma once

#include <QString>
#include <vector>

#include "layers/ParameterViewSink.h"

class LanguageTable;

// The window's words for values it could not take: why a row shows no value, and the lines of the message
// that ends a read, in English or simplified Chinese.
namespace read_outcome {

// The caption of the link settings' check box that keeps reads to one code per request, as the dialog
// shows it in each language.
QString OneRequestPerCodeCaption(bool chinese);

QString AnomalyText(LineAnomaly anomaly, bool chinese);
QString MisfitText(AnswerMisfit misfit, bool chinese);

// A row's tooltip and accessible text when it was left unread: "Not read: ..." with the reason.
QString UnreadRowText(const ParameterRowUnread& why, bool chinese);

// True when the end of an operation has more to say than the rows that did not answer.
bool HasReadOutcome(const ParameterOperationEnd& end);

// The message for the end of an operation: the codes that did not answer, could not be read reliably or
// were answered wrongly, each counted apart, and each station now read code by code, naming the link
// setting for such drives. Empty when there is nothing to say.
QString ReadOutcomeMessage(const ParameterOperationEnd& end, const LanguageTable& texts, bool chinese);

}  // namespace read_outcome
