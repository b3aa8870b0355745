import { composeSheet } from './compose-sheet';
import { frameSheet } from '../frame/frame-sheet';
import { agendaSheet } from './agenda-sheet';
import { contactsSheet } from './contacts-sheet';
import { tasksSheet } from './tasks-sheet';
import { feedsSheet } from './feeds-sheet';
import { readingSafetySheet } from './reading-safety-sheet';
import { settingsSheet } from '../settings/settings-sheet';
import { mailSheet } from './mail-sheet';
import { foldersSheet } from './folders-sheet';
import { accountsSheet } from './accounts-sheet';
import { readingSheet } from './reading-sheet';
import { attachmentsSheet } from './attachments-sheet';
import { messageActionsSheet } from './message-actions-sheet';
import { healthSheet } from './health-sheet';
import { signInSheet } from './signin-sheet';
import { socleSheet } from './socle-sheet';
import { tokenSheet } from './tokens-sheet';

/**
 * The application style sheet ("dist/host.css"): the token sheet first, then the base kit's rules.
 * Feature areas add their rules here as they come. Pure; called by the build.
 */
export function buildStylesheet(): string {
  return `${tokenSheet()}\n${socleSheet()}\n${frameSheet()}\n${settingsSheet()}\n${signInSheet()}\n${agendaSheet()}\n${contactsSheet()}\n${tasksSheet()}\n${feedsSheet()}\n${readingSafetySheet()}\n${mailSheet()}\n${foldersSheet()}\n${accountsSheet()}\n${composeSheet()}\n${readingSheet()}\n${attachmentsSheet()}\n${messageActionsSheet()}\n${healthSheet()}`;
}
