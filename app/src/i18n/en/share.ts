// Sharing a setting: the link dialog of a report and the import of a shared one.
export default {
  preparing: 'Preparing the link…',
  nothing: 'Nothing to share: calculate the configuration first',
  title: 'Configuration link',
  lead: 'The link opens a page with the chart, trades and summary of this run, without the configuration’s parameters.',
  link: 'Link',
  code: 'Code for the terminal',
  copy: 'Copy',
  copied: 'Copied',
  code_hint: 'The code is pasted in the terminal: Lab → Add → By code or link.',
  close: 'Close',
  import: {
    title: 'Import a configuration',
    lead: 'The configuration opens in “Explore” and is calculated on your server; from there it can be saved to the Lab.',
    field: 'Code or link',
    placeholder: 'ostel://cfg/ABCDE12345',
    open: 'Open',
    opening: 'Opening…',
    cancel: 'Cancel',
  },
};
