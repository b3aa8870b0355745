// Errors of the mail format library, with their French texts.

/** Roles named in a read receipt failure. */
export type ReceiptRole = 'account' | 'sender' | 'identifier';

const ROLE_TEXT: Record<ReceiptRole, string> = {
  account: 'l’adresse du compte',
  sender: 'l’adresse d’envoi',
  identifier: 'l’identifiant de l’accusé',
};

/** A read receipt that cannot be built. */
export class ReadReceiptError extends Error {
  override readonly name = 'ReadReceiptError';

  static notAscii(role: ReceiptRole): ReadReceiptError {
    return new ReadReceiptError(
      `Accusé de lecture impossible : ${ROLE_TEXT[role]} n’est pas représentable en ASCII (adresse internationalisée, RFC 6533 non pris en charge).`,
    );
  }

  static noAddress(): ReadReceiptError {
    return new ReadReceiptError('Accusé de lecture impossible : le message ne demande l’accusé à aucune adresse exploitable.');
  }
}
