// The reading pane's methods of the fake agent: full messages with every field the pane reads,
// the raw messages sent (read receipts, invitation replies), answers to meetings and similar
// messages.
//
// Script members (under "page"):
//   a message's "full": {field: value}   merged into its getMessage answer only (delivery report,
//                                        voting, disposition notification address, list post, …)
//   a message's "raw": base64 text      its getRawMessage answer (see page-agent-compose.mjs)
//   "meetings": {messageId: "answered" | "denied"}   respondToMeeting answers {handled} or {denied};
//                                        any other message gets {handled: false}
//   "similar": {messageId: [messageId, ...]}   findSimilarMessages answers those summaries
//   "weskaran": {note, notes, check, sent}   the message-security service: weskaranNote answers
//                                        `notes[messageId]`, else `note` (without this member the
//                                        service is absent: every call fails), weskaranCheck answers
//                                        `check`, else the same note; weskaranLegitimate answers
//                                        nothing; weskaranReport answers {sent} (default true)
// State: "sentRaw" lists every sendRaw message as {accountId, to, messageId, raw}.

/** The handlers, over the page agent's message lookups; `state.sentRaw` collects what was sent. */
export function readingHandlers(seed, { findMessage, messagesOf, state }) {
  state.sentRaw = [];
  const meetings = seed.meetings ?? {};
  const similar = seed.similar ?? {};
  const summaryOf = ({ body, full, raw, ...summary }) => summary;
  const weskaran = () => {
    if (!seed.weskaran) throw new Error('service Weskaran absent');
    return seed.weskaran;
  };
  return {
    getMessage: ({ accountId, messageId }) => {
      const { body, full, raw, ...summary } = findMessage(accountId, messageId);
      return { ...summary, text: body?.text ?? '', html: body?.html, attachments: (body?.attachments ?? []).map(({ dataBase64, ...a }) => a), ...(full ?? {}) };
    },
    sendRaw: ({ accountId, message }) => {
      state.sentRaw.push({ accountId, to: message?.to ?? [], messageId: message?.messageId ?? '', raw: String(message?.raw ?? '') });
      return null;
    },
    respondToMeeting: ({ messageId }) => {
      const answer = meetings[messageId];
      return answer === 'denied' ? { denied: true } : { handled: answer === 'answered' };
    },
    weskaranNote: ({ messageId }) => weskaran().notes?.[messageId] ?? weskaran().note ?? null,
    weskaranCheck: ({ messageId }) => weskaran().check ?? weskaran().notes?.[messageId] ?? weskaran().note ?? null,
    weskaranLegitimate: () => void weskaran(),
    weskaranReport: () => ({ sent: weskaran().sent !== false }),
    findSimilarMessages: ({ accountId, messageId }) =>
      (similar[messageId] ?? []).flatMap((id) => messagesOf(accountId).filter((m) => m.id === id)).map(summaryOf),
  };
}
