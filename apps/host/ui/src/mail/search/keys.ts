// The search form's keys on the live mail view: Enter in the saved search's name saves the
// search, as its button does, instead of running the form's search again (the name field sits
// inside the search form, whose implicit submission is "Rechercher").

const NAME_FIELD = 'input[name="saveAsName"]';
const SAVE_BUTTON = '[data-action="search.saveCurrent"]';

export function attachSearchKeys(view: HTMLElement): () => void {
  const onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Enter' || event.isComposing || event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return;
    const field = event.target instanceof Element ? event.target.closest(NAME_FIELD) : null;
    const button = field?.closest('form')?.querySelector<HTMLButtonElement>(SAVE_BUTTON);
    if (!button) return;
    event.preventDefault();
    if (!button.disabled) button.click();
  };
  view.addEventListener('keydown', onKey);
  return () => view.removeEventListener('keydown', onKey);
}
