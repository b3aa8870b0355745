import type { Dictionary } from '../translate';
import accounts from '../parts/fr/accounts';
import app from '../parts/fr/app';
import agenda from '../parts/fr/agenda';
import compose from '../parts/fr/compose';
import contacts from '../parts/fr/contacts';
import diagnostics from '../parts/fr/diagnostics';
import settings from '../parts/fr/settings';
import signin from '../parts/fr/signin';
import readingSafety from '../parts/fr/reading-safety';
import mail from '../parts/fr/mail';
import health from '../parts/fr/health';
import reading from '../parts/fr/reading';
import readingPane from '../parts/fr/reading-pane';
import folders from '../parts/fr/folders';
import tasks from '../parts/fr/tasks';
import search from '../parts/fr/search';
import notes from '../parts/fr/notes';
import feeds from '../parts/fr/feeds';
import desktop from '../parts/fr/desktop';
import attachments from '../parts/fr/attachments';
import messageActions from '../parts/fr/message-actions';

// Built from one part per area, merged in a fixed order; part of the application bundle.
export const fr: Dictionary = { ...app, ...accounts, ...agenda, ...contacts, ...diagnostics, ...settings, ...signin, ...readingSafety, ...mail, ...compose, ...health, ...reading, ...readingPane, ...folders, ...tasks, ...search, ...notes, ...feeds, ...desktop, ...attachments, ...messageActions };
