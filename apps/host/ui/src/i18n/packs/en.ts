import type { Dictionary } from '../translate';
import accounts from '../parts/en/accounts';
import app from '../parts/en/app';
import agenda from '../parts/en/agenda';
import compose from '../parts/en/compose';
import contacts from '../parts/en/contacts';
import diagnostics from '../parts/en/diagnostics';
import settings from '../parts/en/settings';
import signin from '../parts/en/signin';
import readingSafety from '../parts/en/reading-safety';
import mail from '../parts/en/mail';
import health from '../parts/en/health';
import reading from '../parts/en/reading';
import readingPane from '../parts/en/reading-pane';
import folders from '../parts/en/folders';
import tasks from '../parts/en/tasks';
import search from '../parts/en/search';
import notes from '../parts/en/notes';
import feeds from '../parts/en/feeds';
import desktop from '../parts/en/desktop';
import attachments from '../parts/en/attachments';
import messageActions from '../parts/en/message-actions';

// Built from one part per area, merged in a fixed order; part of the application bundle.
export const en: Dictionary = { ...app, ...accounts, ...agenda, ...contacts, ...diagnostics, ...settings, ...signin, ...readingSafety, ...mail, ...compose, ...health, ...reading, ...readingPane, ...folders, ...tasks, ...search, ...notes, ...feeds, ...desktop, ...attachments, ...messageActions };
