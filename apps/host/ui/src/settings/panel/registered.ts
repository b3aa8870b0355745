// The sections of the settings panel. An area adds its factory here, one line each; the place in
// the navigation comes from the section's id, not from this list.
import { accountsSection } from '../../accounts/detail/section';
import { makerSection } from '../../accounts/maker/section';
import { migrationSection } from '../../accounts/migration/section';
import { appearanceSection } from '../sections/appearance';
import { archiveSection } from '../sections/archive';
import { addonsModuleSection } from '../sections/health-module';
import { languageSection } from '../sections/language';
import { notificationsSection } from '../sections/notifications';
import { readReceiptsSection } from '../sections/read-receipts';
import { securitySection } from '../sections/security';
import { signaturesSection } from '../signatures/section';
import { storageSection } from '../sections/storage';
import { updatesSection } from '../../updates/settings-section';
import { producerSection } from '../../health/producer-section';
import type { SectionFactory } from './registry';

export const SETTINGS_SECTIONS: readonly SectionFactory[] = [
  makerSection,
  accountsSection,
  migrationSection,
  securitySection,
  signaturesSection,
  notificationsSection,
  readReceiptsSection,
  appearanceSection,
  languageSection,
  addonsModuleSection,
  archiveSection,
  storageSection,
  updatesSection,
  producerSection,
];
