// The calendar toolkit's errors and their French texts, kept together.
export class InvalidCalendarEventError extends Error {
  override name = 'InvalidCalendarEventError';
}

export class InvalidIcsFileError extends Error {
  override name = 'InvalidIcsFileError';
}

export const MESSAGES = {
  uidRequired: "Identifiant (UID) requis pour un évènement d'agenda.",
  summaryRequired: "Intitulé requis pour un évènement d'agenda.",
  endBeforeStart: "La fin d'un évènement doit être postérieure à son début.",
  badParticipant: 'Adresse de participant invalide : ',
  badUrl: 'Lien de rendez-vous invalide : seule une adresse http(s) est acceptée.',
  unreadableEdit: "L'objet iCalendar modifié est illisible — le rendez-vous n'a pas été touché.",
  noOwnUidModify: "L'objet iCalendar de ce rendez-vous ne porte pas son propre UID — modification refusée.",
  noOwnUidWrite: "L'objet iCalendar de ce rendez-vous ne porte pas son propre UID — écriture refusée.",
  notIcs: "Ce fichier n'est pas un document iCalendar (.ics) — rien n'a été importé.",
  notSeriesExclude: "Ce rendez-vous n'est pas une série : il n'a pas d'occurrence à retirer.",
  notSeriesDetach: "Ce rendez-vous n'est pas une série : il n'a pas d'occurrence à détacher.",
  unreadableSeries: "L'objet iCalendar réécrit est illisible — la série n'a pas été touchée.",
} as const;
