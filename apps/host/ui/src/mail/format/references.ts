// Threading headers of a reply.

const MESSAGE_ID = /^<[^\s<>\u0000-\u001f\u007f]+>$/;

/** True for "<", one or more characters that are not blanks, brackets or controls, ">". */
export function isValidMessageId(value: string): boolean {
  return MESSAGE_ID.test(value);
}

/** In-Reply-To and References of a reply; null when the original has no valid Message-ID. */
export interface ReplyReferences {
  readonly inReplyTo: string;
  readonly references: string[];
}

/** The reply headers for a message with these Message-ID, References and In-Reply-To values. */
export function replyReferences(
  messageId: string | null | undefined,
  references: string | null | undefined,
  inReplyTo: string | null | undefined,
): ReplyReferences | null {
  const id = (messageId ?? '').trim();
  if (!isValidMessageId(id)) return null;
  const source = references && references.trim() !== '' ? references : (inReplyTo ?? '');
  const chain: string[] = [];
  for (const token of source.match(/<[^<>]*>/g) ?? []) {
    if (isValidMessageId(token) && token !== id && !chain.includes(token)) chain.push(token);
  }
  chain.push(id);
  return { inReplyTo: id, references: chain };
}
